// The command and index of the last requests one link sent.
//
// A controller that echoes the request's index can only send a reply echoing
// an index it was asked for: a frame echoing a command and index that no
// recent request carried is no late or repeated reply of that controller, and
// from one that has shown nothing but this echo it is a fixed echo's answer.
// The table holds far more requests than a late reply can lag behind (the
// suspect window spans a few reply time-outs).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace jq {

class Recent_Requests {
 public:
  static constexpr size_t Kept = 32;

  void Sent(uint16_t command, uint16_t index) {
    items_[next_ % Kept] = {command, index};
    ++next_;
  }
  bool Asked(uint16_t command, uint16_t index) const {
    const size_t kept = next_ < Kept ? next_ : Kept;
    for (size_t i = 0; i < kept; ++i)
      if (items_[i].Command == command && items_[i].Index == index) return true;
    return false;
  }
  // Some recent request carried `command`, whatever its index.
  bool Carried(uint16_t command) const {
    const size_t kept = next_ < Kept ? next_ : Kept;
    for (size_t i = 0; i < kept; ++i)
      if (items_[i].Command == command) return true;
    return false;
  }
  void Clear() { next_ = 0; }

 private:
  struct Item {
    uint16_t Command = 0, Index = 0;
  };
  std::array<Item, Kept> items_{};
  size_t next_ = 0;
};

}  // namespace jq
