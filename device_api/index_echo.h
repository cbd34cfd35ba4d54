// What one slot's controller has shown of its index echo.
//
// A reply carries the index of the request it answers, or, from some
// controllers, 0 (or another fixed number) whatever it was asked. Only a
// controller seen to echo the index can have a reply told from a stale one by
// it: once seen, a reply echoing another index answers another request, never
// the one awaited, however healthy the link looks, since a late or duplicated
// reply may arrive just after the next request goes out.
//
// Index 0 proves nothing, and neither does one index alone (a controller that
// echoes a fixed non-zero number echoes the request's when that number is
// asked for): two different non-zero indices echoed are the proof.
#pragma once

#include <cstdint>

namespace jq {

class Index_Echo {
 public:
  // A reply taken as the answer to a request with `request_index`.
  void Saw(uint16_t request_index, uint16_t reply_index) {
    if (known_ || request_index == 0 || reply_index != request_index) return;
    if (first_ == 0)
      first_ = request_index;
    else if (first_ != request_index)
      known_ = true;
  }
  bool Known() const { return known_; }
  // True once any reply has echoed its request's non-zero index: a reply
  // echoing 0 to a request with another index is no longer what this
  // controller always sends.
  bool Seen() const { return first_ != 0; }
  // True when a reply echoing `reply_index` cannot answer a request with `request_index`.
  bool Answers_Another(uint16_t request_index, uint16_t reply_index) const {
    return known_ && reply_index != request_index;
  }
  // Another controller may be on the link now.
  void Forget() { *this = Index_Echo{}; }

 private:
  uint16_t first_ = 0;
  bool known_ = false;
};

}  // namespace jq
