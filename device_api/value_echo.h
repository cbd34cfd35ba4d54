// What one slot's controller has shown of the value in its successes, per command.
//
// Many controllers acknowledge a setter with the value it wrote. Where one has
// shown that for a command (two requests with different non-zero values, each
// answered without doubt by a success carrying its own value), a success to
// that command carrying another value than the awaited request wrote is a
// late or repeated reply to another request: it must not stand for the
// awaited request's answer, which may be a refusal. One success that carried
// something else than its request's non-zero value (0, the old value, a value
// clamped to a limit) shows that this command's replies say nothing of the
// value written, and nothing is inferred from them on this link.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace jq {

class Value_Echo {
 public:
  static constexpr size_t Kept = 16;

  // A success carrying `reply_value` was taken, without doubt, as the answer
  // to a request of `command` that wrote `request_value`.
  void Took(uint16_t command, int32_t request_value, int32_t reply_value) {
    if (request_value == 0) return;  // a getter's request: its reply carries data
    const int at = Position(command);
    Entry* e = at >= 0 ? &items_[static_cast<size_t>(at)] : nullptr;
    if (!e) {
      // The oldest entry makes room: forgetting a command only makes less known.
      e = &items_[next_ % Kept];
      ++next_;
      *e = Entry{command, 0, false, false};
    }
    if (e->never) return;
    if (reply_value != request_value) {
      e->never = true;
      e->known = false;
    } else if (e->first == 0) {
      e->first = request_value;
    } else if (e->first != request_value) {
      e->known = true;
    }
  }
  // The controller's successes to `command` carry the value written.
  bool Known(uint16_t command) const {
    const int at = Position(command);
    return at >= 0 && items_[static_cast<size_t>(at)].known;
  }
  // Another controller may be on the link now.
  void Forget() { *this = Value_Echo{}; }

 private:
  struct Entry {
    uint16_t command = 0;
    int32_t first = 0;
    bool known = false;
    bool never = false;
  };
  int Position(uint16_t command) const {
    const size_t kept = next_ < Kept ? next_ : Kept;
    for (size_t i = 0; i < kept; ++i)
      if (items_[i].command == command) return static_cast<int>(i);
    return -1;
  }

  std::array<Entry, Kept> items_{};
  size_t next_ = 0;
};

}  // namespace jq
