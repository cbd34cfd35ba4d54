#include "device_api/frame_exchange.h"

#include <algorithm>

namespace jq {
namespace {

uint16_t Request_Index(const TRequest_Frame& frame) {
  return static_cast<uint16_t>(frame[4] | frame[5] << 8);
}

}  // namespace

void Frame_Exchange::Distrust() { suspect_until_ = Clock::now() + timeout_ * Suspect_Hold_Replies; }

void Frame_Exchange::Accept(const TRequest_Frame& frame, const uint8_t* data, TReply_Block& reply) {
  Accept_Reply_Frame(frame, data, Reply_Frame_Size, reply);
  have_last_ = true;
  last_request_ = frame;
  std::copy_n(data, Reply_Frame_Size, last_reply_.begin());
  echo_.Saw(Request_Index(frame), reply.Index);
}

bool Frame_Exchange::Take_Trusted(const TRequest_Frame& frame, TReply_Block& reply, Outcome& outcome,
                                  bool& suspect) {
  if (input_.size() < Reply_Frame_Size) return false;
  TReply_Block checked;
  const bool ok = Accept_Reply_Frame(frame, input_.data(), Reply_Frame_Size, checked);
  if (ok && echo_.Answers_Another(Request_Index(frame), checked.Index)) {
    // A reply to another request came just after this one went out: what
    // follows it is weighed as on a suspect link, which skips this frame.
    Distrust();
    suspect = true;
    return false;
  }
  if (!ok || input_.size() > Reply_Frame_Size) Distrust();
  if (ok) Accept(frame, input_.data(), reply);
  outcome = ok ? Outcome::Accepted : Outcome::Rejected;
  return true;
}

bool Frame_Exchange::Take_Suspect(const TRequest_Frame& frame, TReply_Block& reply, Outcome& outcome) {
  const uint16_t index = Request_Index(frame);
  const bool index_echoed = echo_.Known();
  size_t pos = 0;
  // Something arrived that is not the reply: the link is still showing its fault.
  // A kept frame alone is no such sign; it may well be the reply.
  bool stray = false;
  for (;;) {
    while (pos + 1 < input_.size() && !(input_[pos] == Head0 && input_[pos + 1] == Head1)) {
      ++pos;
      stray = true;
    }
    if (input_.size() - pos < Reply_Frame_Size) break;
    const uint8_t* f = input_.data() + pos;
    TReply_Block candidate;
    if (Accept_Reply_Frame(frame, f, Reply_Frame_Size, candidate)) {
      // The same request (a retry) may well get the same reply again.
      const bool repeat =
          have_last_ && last_request_ != frame && std::equal(last_reply_.begin(), last_reply_.end(), f);
      if (candidate.Index == index && !repeat) {
        Accept(frame, f, reply);
        // A kept frame before it was a stale copy after all.
        if (stray || have_fallback_ || input_.size() > pos + Reply_Frame_Size) Distrust();
        have_fallback_ = false;
        outcome = Outcome::Accepted;
        return true;
      }
      if (candidate.Index == index || !index_echoed) {
        if (have_fallback_) stray = true;  // the one kept before was not the reply
        have_fallback_ = true;
        std::copy_n(f, Reply_Frame_Size, fallback_.begin());
      } else {
        stray = true;
      }
      pos += Reply_Frame_Size;
      continue;
    }
    // A damaged frame or another command's reply: skip it whole when it is a
    // well-formed frame, else one byte, to find the next head.
    stray = true;
    unsigned sum = 0;
    for (size_t i = 2; i <= 10; ++i) sum += f[i];
    const bool whole = f[12] == Tail0 && f[13] == Tail1 && static_cast<uint8_t>(sum) == f[11];
    pos += whole ? Reply_Frame_Size : 1;
  }
  if (stray) Distrust();
  if (pos > 0) input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(pos));
  return false;
}

Frame_Exchange::Outcome Frame_Exchange::Attempt(Frame_Channel& channel, const TRequest_Frame& frame,
                                                TReply_Block& reply) {
  // One clock read serves the deadline and the suspect test: on a fast link a
  // clock read is a noticeable share of an exchange.
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + timeout_;
  // Bytes waiting now answer nothing we still wait for: a late or duplicated reply.
  if (channel.Drop_Input() > 0) Distrust();
  bool suspect = start < suspect_until_;
  input_.clear();
  have_fallback_ = false;
  if (!channel.Send(frame)) {
    Distrust();
    return Outcome::Failed;
  }
  Outcome outcome = Outcome::Timed_Out;
  Frame_Channel::Receive_Result got = Frame_Channel::Receive_Result::Data;
  for (;;) {
    if (!suspect && Take_Trusted(frame, reply, outcome, suspect)) return outcome;
    if (suspect && Take_Suspect(frame, reply, outcome)) return outcome;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    got = channel.Receive(input_, static_cast<int>(left));
    if (got == Frame_Channel::Receive_Result::Failed) break;
  }
  if (got == Frame_Channel::Receive_Result::Failed) Distrust();
  // The wait is over. On a suspect link a frame that may have been the reply is
  // taken now rather than refused: a healthy link would have taken it at once.
  if (have_fallback_) {
    have_fallback_ = false;
    if (!input_.empty()) Distrust();  // part of another frame came behind it
    Accept(frame, fallback_.data(), reply);
    return Outcome::Accepted;
  }
  Distrust();
  return got == Frame_Channel::Receive_Result::Failed ? Outcome::Failed : Outcome::Timed_Out;
}

}  // namespace jq
