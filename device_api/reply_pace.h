// How soon one link's controller answers: the time from a request going out to
// its whole reply, on exchanges nothing gave cause to doubt.
//
// A copy of the previous reply arrives whenever the controller (or a relay on
// the way) sent it, not a controller's answering time after the request: far
// sooner than any genuine reply this link has shown, or far later than the
// link's usual pace. A frame repeating the last reply at such a time is worth
// a short look at what follows it; one at the usual pace is the answer.
#pragma once

#include <algorithm>
#include <chrono>

namespace jq {

class Reply_Pace {
 public:
  using Duration = std::chrono::steady_clock::duration;

  void Took(Duration took) {
    if (count_ == 0) {
      usual_ = fastest_ = took;
    } else {
      fastest_ = std::min(fastest_, took);
      usual_ += (took - usual_) / 8;
    }
    if (count_ < Learnt) ++count_;
  }
  // A reply that took this long came out of step with the link's pace.
  bool Out_Of_Step(Duration took) const {
    // The slow side is measured from the fastest answer, which a busy
    // machine does not inflate as it does the usual one, and allows a
    // scheduler's hiccup: a copy comes milliseconds after its reply.
    return count_ >= Learnt && (took < fastest_ / 2 ||
                                took > std::min(usual_ * 4, fastest_ * 8) + std::chrono::microseconds(500));
  }
  // How long to look for a frame behind one out of step: about what the
  // controller takes to answer, in whole milliseconds the link can wait.
  Duration Look() const {
    return std::clamp<Duration>(usual_ * 2, std::chrono::milliseconds(1), std::chrono::milliseconds(5));
  }
  // How long to look behind a frame that may stand for the answer still on
  // its way: a few of the controller's answering times, so that a scheduler's
  // hiccup on either side does not end the look before that answer comes.
  Duration Look_Long() const {
    return std::clamp<Duration>(usual_ * 4, std::chrono::milliseconds(2), std::chrono::milliseconds(20));
  }
  // The controller's usual answering time; zero before any answer was timed.
  Duration Usual() const { return usual_; }
  void Forget() { count_ = 0; }

 private:
  // Exchanges seen before the pace is trusted.
  static constexpr int Learnt = 4;
  int count_ = 0;
  Duration usual_{};
  Duration fastest_{};
};

}  // namespace jq
