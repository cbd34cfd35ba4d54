// What one slot's controller has shown of its index echo.
//
// A reply carries the index of the request it answers, or, from some
// controllers, 0 (or another fixed number) whatever it was asked. Every reply
// frame the controller sends tells something, whether it is taken as an
// answer or set aside as a stale one:
//  - two different non-zero indices echoed prove that it echoes the request's
//    index (a fixed number is one number); so do two replies taken without
//    doubt, one echoing 0 to a request with index 0 and one echoing another
//    index to a request with that index (a controller that echoes 0 never
//    sends the second, one with a fixed number never the first). From then on a reply echoing
//    another index answers another request, never the one awaited, however
//    healthy the link looks, since a late or duplicated reply may arrive just
//    after the next request goes out;
//  - one non-zero index echoed proves that it does not always echo 0, so a
//    reply echoing 0 to a request with another index is someone else's;
//  - a reply taken on a healthy link that echoes a non-zero number other than
//    its request's index shows a fixed echo: replies echoing that number are
//    this controller's answers to any index (until it echoes another).
// Index 0 alone proves nothing.
#pragma once

#include <cstdint>

namespace jq {

class Index_Echo {
 public:
  // A whole reply frame echoing `reply_index` came from the controller.
  void Heard(uint16_t reply_index) {
    if (known_ || reply_index == 0) return;
    if (first_ == 0)
      first_ = reply_index;
    else if (first_ != reply_index)
      known_ = true;
  }
  // A reply echoing `reply_index` was taken as the answer to a request with
  // `request_index`; `clean` when nothing on the link gave cause to doubt it.
  void Took(uint16_t request_index, uint16_t reply_index, bool clean) {
    Heard(reply_index);
    if (!clean) return;
    if (reply_index != request_index) {
      if (reply_index != 0) fixed_ = true;
      return;
    }
    if (reply_index == 0)
      own_zero_ = true;
    else
      own_other_ = true;
    if (own_zero_ && own_other_) known_ = true;
  }
  // The controller echoes the request's index.
  bool Known() const { return known_; }
  // It has echoed a non-zero index: it does not echo 0 whatever it is asked.
  bool Seen() const { return first_ != 0; }
  // It answers every request with the one non-zero number it has echoed.
  bool Fixed() const { return fixed_ && !known_; }
  // True when a reply echoing `reply_index` is proved to answer another
  // request than one with `request_index`.
  bool Answers_Another(uint16_t request_index, uint16_t reply_index) const {
    if (reply_index == request_index) return false;
    return known_ || (reply_index == 0 && Seen()) || (first_ != 0 && reply_index != first_);
  }
  // True when a reply echoing `reply_index` is what this controller sends to
  // a request with `request_index`, as far as it has shown: the index itself,
  // 0 from one that has never echoed another number, or its fixed number.
  bool Fits(uint16_t request_index, uint16_t reply_index) const {
    return reply_index == request_index || (reply_index == 0 && !Seen()) ||
           (Fixed() && reply_index == first_);
  }
  // True when a reply echoing `reply_index` tells nothing of the request it
  // answers: the 0 of a controller that has never echoed another number, or
  // the fixed number of one that echoes it whatever it is asked.
  bool Says_Nothing(uint16_t reply_index) const {
    return (reply_index == 0 && !Seen()) || (Fixed() && reply_index == first_);
  }
  // Another controller may be on the link now.
  void Forget() { *this = Index_Echo{}; }

 private:
  uint16_t first_ = 0;
  bool known_ = false;
  bool fixed_ = false;
  // A reply taken without doubt echoed its own request's index: 0, another.
  bool own_zero_ = false;
  bool own_other_ = false;
};

}  // namespace jq
