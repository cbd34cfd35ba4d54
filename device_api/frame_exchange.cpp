#include "device_api/frame_exchange.h"

#include <algorithm>
#include <utility>

namespace jq {
namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

TCommand_Request Request_Of(const TRequest_Frame& frame) {
  TCommand_Request r;
  r.Command = U16(&frame[2]);
  r.Index = U16(&frame[4]);
  r.Value =
      static_cast<int32_t>(static_cast<uint32_t>(frame[6]) | static_cast<uint32_t>(frame[7]) << 8 |
                           static_cast<uint32_t>(frame[8]) << 16 | static_cast<uint32_t>(frame[9]) << 24);
  return r;
}

// Markers and checksum right, whatever command it answers.
bool Whole_Frame(const uint8_t* f) {
  unsigned sum = 0;
  for (size_t i = 2; i <= 10; ++i) sum += f[i];
  return f[0] == Head0 && f[1] == Head1 && f[12] == Tail0 && f[13] == Tail1 &&
         static_cast<uint8_t>(sum) == f[11];
}

}  // namespace

void Frame_Exchange::Distrust() { suspect_until_ = Clock::now() + timeout_ * Suspect_Hold_Replies; }

void Frame_Exchange::Accept(const TRequest_Frame& frame, const uint8_t* data, TReply_Block& reply,
                            bool clean) {
  Accept_Reply_Frame(frame, data, Reply_Frame_Size, reply);
  had_before_ = have_last_;
  request_before_ = last_request_;
  reply_before_ = last_reply_;
  have_last_ = true;
  last_request_ = frame;
  std::copy_n(data, Reply_Frame_Size, last_reply_.begin());
  echo_.Took(U16(&frame[4]), reply.Index, clean);
}

void Frame_Exchange::Refused() {
  settle_next_ = true;
  // A copy of the reply before the refusal is what may still come: the retry
  // weighs a frame repeating it as it would have without the refusal between.
  have_last_ = had_before_;
  last_request_ = request_before_;
  last_reply_ = reply_before_;
}

void Frame_Exchange::Owe(const TRequest_Frame& frame) { owed_.Add(Request_Of(frame)); }

void Frame_Exchange::Set_Aside(const uint8_t* data) {
  std::copy_n(data, Reply_Frame_Size, set_aside_[set_aside_count_ % Set_Aside_Kept].begin());
  ++set_aside_count_;
}

bool Frame_Exchange::Was_Set_Aside(const uint8_t* data) const {
  const size_t kept = std::min(set_aside_count_, Set_Aside_Kept);
  for (size_t i = 0; i < kept; ++i)
    if (std::equal(set_aside_[i].begin(), set_aside_[i].end(), data)) return true;
  return false;
}

bool Frame_Exchange::Copy_Ahead(const TRequest_Frame& frame, uint16_t index) const {
  if (input_.size() < 2 * Reply_Frame_Size || !have_last_ || last_request_ == frame) return false;
  const uint8_t* first = input_.data();
  const uint8_t* second = first + Reply_Frame_Size;
  if (!std::equal(last_reply_.begin(), last_reply_.end(), first)) return false;
  if (std::equal(first, second, second)) return false;  // the same reply twice: either answers
  TReply_Block checked;
  return Accept_Reply_Frame(frame, second, Reply_Frame_Size, checked) && echo_.Fits(index, checked.Index);
}

bool Frame_Exchange::Look_Behind(const TRequest_Frame& frame) {
  if (!have_last_ || last_request_ == frame) return false;
  if (!std::equal(last_reply_.begin(), last_reply_.end(), input_.data())) return false;
  const Clock::time_point now = Clock::now();
  if (look_until_ == Clock::time_point()) {
    // The same command and index asked again with another value (a setter
    // given a new value): a copy of the last reply echoes all this request's
    // reply echoes, whatever the controller echoes and whenever it comes, and
    // its success may stand for a refusal still on its way. Other repeats are
    // looked behind only when out of step: an echo-0 controller answers
    // every axis alike when they read the same.
    const bool same_target = std::equal(frame.begin() + 2, frame.begin() + 6, last_request_.begin() + 2);
    if (!same_target && (echo_.Known() || !pace_.Out_Of_Step(now - sent_at_))) return false;
    looked_at_ = now;
    look_until_ = now + (same_target ? pace_.Look_Long() : pace_.Look());
  }
  return now < look_until_;
}

bool Frame_Exchange::Take_Trusted(const TRequest_Frame& frame, TReply_Block& reply, Outcome& outcome,
                                  bool& suspect) {
  if (input_.size() < Reply_Frame_Size) return false;
  TReply_Block checked;
  const bool ok = Accept_Reply_Frame(frame, input_.data(), Reply_Frame_Size, checked);
  const uint16_t index = U16(&frame[4]);
  if (ok) {
    echo_.Heard(checked.Index);
    // A reply still owed to another request may come long after its fault: a
    // frame that may be it is weighed as on a suspect link.
    const TCommand_Request request = Request_Of(frame);
    const int owed = owed_.Find(checked.Command, checked.Index, echo_.Says_Nothing(checked.Index));
    if (owed >= 0 && !owed_.Is(owed, request) &&
        (checked.Index != index || echo_.Says_Nothing(checked.Index))) {
      suspect = true;
      return false;
    }
  }
  if (ok && echo_.Answers_Another(index, checked.Index)) {
    // A reply to another request came just after this one went out: what
    // follows it is weighed as on a suspect link, which skips this frame.
    Distrust();
    began_healthy_ = false;
    suspect = true;
    return false;
  }
  if (ok && !echo_.Fits(index, checked.Index)) {
    // An index echo the controller has not shown for this request: a copy of
    // an earlier reply, or a fixed echo not yet shown. What follows within the
    // wait decides; the link is not faulted.
    suspect = true;
    return false;
  }
  if (!ok || input_.size() > Reply_Frame_Size) Distrust();
  if (ok && input_.size() > Reply_Frame_Size) copies_ = true;
  if (ok && input_.size() == Reply_Frame_Size && Look_Behind(frame)) return false;
  size_t taken = Reply_Frame_Size;
  if (ok && Copy_Ahead(frame, index)) {
    // The last reply again, with a different whole reply to this request
    // behind it: that one cannot be a copy of the first, so the first is.
    // Not set aside: the reply it copied may well come again as a genuine one.
    resync_ = true;
    taken += Reply_Frame_Size;
  }
  const bool looked = look_until_ != Clock::time_point();
  const bool clean = input_.size() == Reply_Frame_Size && !looked;
  // A frame taken after a look is this link's answer too, at the time it came:
  // left out, a pace learnt on a few quick replies would make every later one
  // look late.
  if (ok && input_.size() == Reply_Frame_Size) pace_.Took((looked ? looked_at_ : Clock::now()) - sent_at_);
  if (ok) Accept(frame, input_.data() + taken - Reply_Frame_Size, reply, clean);
  left_behind_ = input_.size() - taken;
  outcome = ok ? Outcome::Accepted : Outcome::Rejected;
  return true;
}

void Frame_Exchange::Refuse(size_t taken, Outcome& outcome) {
  Distrust();
  have_fallback_ = false;
  left_behind_ = input_.size() - taken;
  outcome = Outcome::Rejected;
}

bool Frame_Exchange::Take_Suspect(const TRequest_Frame& frame, TReply_Block& reply, Outcome& outcome) {
  const TCommand_Request request = Request_Of(frame);
  size_t pos = 0;
  // Something arrived that is not the reply: the link is still showing its fault.
  // A kept frame alone is no such sign; it may well be the reply.
  bool stray = false;
  for (;;) {
    if (input_.size() - pos < Reply_Frame_Size) {
      if (pos < input_.size() && input_[pos] != Head0) stray = true;
      break;
    }
    const uint8_t* f = input_.data() + pos;
    if (!Whole_Frame(f)) {
      stray = true;
      // The rest of a frame cut short (its start came in an earlier wait, or
      // it lost its end) runs up to the next head. A frame that starts with a
      // head and ends with a tail, or one with no head behind its start, is
      // a reply damaged on the way: refused at once, as on a healthy link,
      // for waiting on could only find a stale frame.
      size_t next = pos + 1;
      const bool framed = f[0] == Head0 && f[1] == Head1 && f[12] == Tail0 && f[13] == Tail1;
      bool undecided = false;  // a head's first byte comes last: what follows tells
      for (; !framed && next < pos + Reply_Frame_Size; ++next) {
        if (input_[next] != Head0) continue;
        undecided = next + 1 == input_.size();
        if (undecided || input_[next + 1] == Head1) break;
      }
      if (undecided) break;
      if (framed || next == pos + Reply_Frame_Size) {
        Refuse(pos + Reply_Frame_Size, outcome);
        return true;
      }
      pos = next;
      continue;
    }
    pos += Reply_Frame_Size;
    const uint16_t command = U16(f + 3), echoed = U16(f + 5);
    echo_.Heard(echoed);
    if (command != request.Command && !recent_.Carried(command)) {
      // A command no recent request carried: no stale reply, this request's
      // reply with its command echo damaged.
      Refuse(pos, outcome);
      return true;
    }
    // The owed request this frame may answer; by its index, unless the echo
    // tells nothing of the request (then it may answer any).
    const bool says_nothing = echo_.Says_Nothing(echoed);
    const int owed = owed_.Find(command, echoed, says_nothing);
    if (command == request.Command && says_nothing) {
      if (have_candidate_ && !std::equal(candidate_.begin(), candidate_.end(), f)) {
        // Two different frames that may each answer this request, one of them
        // an owed reply: a busy controller may send a late reply after the
        // next request's own, so their order does not tell which is which.
        // The call fails rather than hand out another request's value or
        // result; it is not sent again, for one of them was likely its answer.
        if (owed >= 0) owed_.Settle_Through(owed);
        unsure_ = true;
        doubted_ = true;
        Refuse(pos, outcome);
        return true;
      }
      if (owed >= 0 && !have_candidate_) {
        have_candidate_ = true;
        std::copy_n(f, Reply_Frame_Size, candidate_.begin());
      }
    }
    // An owed request whose index this frame echoes, when the awaited one's
    // differs: its late reply, whatever the controller echoes. Replies come in
    // order, so the owed one's comes first.
    // The fixed number a controller echoes for every request names no owed request.
    const bool fixed_echo = says_nothing && echoed != 0;
    const int owed_by_index =
        echoed != request.Index && !fixed_echo ? owed_.Find(command, echoed, false) : -1;
    if (command != request.Command || echo_.Answers_Another(request.Index, echoed) || owed_by_index >= 0) {
      stray = true;
      // Set aside on what the controller has shown short of proof that it
      // echoes the index: it may have been the answer, and the request, which
      // may have been done, is not sent again.
      if (command == request.Command && !echo_.Known()) doubted_ = true;
      if (owed_by_index >= 0)
        owed_.Settle_Through(owed_by_index);
      else if (owed >= 0)
        owed_.Settle_Through(owed);
      Set_Aside(f);
      continue;
    }
    const bool unasked = !recent_.Asked(command, echoed);
    // A copy of the last reply to another request echoes what that reply
    // echoed: no recent request asked it either, when the controller has a
    // fixed echo.
    const bool copy_of_last =
        have_last_ && last_request_ != frame && std::equal(last_reply_.begin(), last_reply_.end(), f);
    if (!began_healthy_ && !echo_.Fits(request.Index, echoed) && unasked && copy_of_last &&
        owed_.Find(command, 0, true) < 0) {
      // The controller's answer repeating its last one, or a copy of that:
      // what comes after it within the wait tells, else it is taken.
      if (have_fallback_) stray = true;
      have_fallback_ = true;
      copy_until_ = Clock::time_point();
      fallback_copy_ = true;
      fallback_late_ = false;
      std::copy_n(f, Reply_Frame_Size, fallback_.begin());
      continue;
    }
    if (!began_healthy_ && !echo_.Fits(request.Index, echoed) && unasked &&
        (!have_fallback_ || fallback_copy_) && owed_.Find(command, 0, true) < 0) {
      // Another index than the request's, on a link that has shown a fault,
      // echoing what no recent request asked, with no reply of its command
      // owed (a fixed echo's late reply may answer any of them): no stale
      // reply, the answer of a controller with a fixed echo not yet shown.
      // A copy kept before it was a copy after all.
      const bool kept_copy = std::exchange(have_fallback_, false);
      if (kept_copy) copies_ = true;
      Accept(frame, f, reply, false);
      left_behind_ = input_.size() - pos;
      if (stray || kept_copy || input_.size() > pos) Distrust();
      outcome = Outcome::Accepted;
      return true;
    }
    if (!began_healthy_ && !echo_.Fits(request.Index, echoed)) {
      // Another index than the request's, on a link that has shown a fault: a
      // stale reply, or a controller with a fixed echo it has not shown on a
      // healthy link. Never the answer here. The fixed-echo controller's every
      // answer looks like this, so it does not keep the link suspect: once its
      // fault lies behind it, a healthy exchange shows its echo.
      doubted_ = true;
      Set_Aside(f);
      continue;
    }
    // A retry's earlier reply, when it can answer nothing else.
    const bool may_be_retry = owed >= 0 && owed_.Is(owed, request);
    // An echo that says nothing of the index may answer any owed request of
    // the command: when they are not all this one, the frame may be the late
    // reply of another, and may be this one's own. Replies come in order, so
    // the last frame before the link falls quiet is this request's reply
    // whenever it came.
    const bool ambiguous = may_be_retry && says_nothing && owed_.Owes_Another_Of(command, request);
    const bool same_request = may_be_retry && !ambiguous;
    const bool late = owed >= 0 && !same_request && !ambiguous;
    // From a controller that echoes the index, a frame here echoes this
    // request's: one set aside alike earlier, while another request was
    // awaited, was this command and index answered before (a copy then), and
    // says nothing of this one. Kept for it, a genuine answer would wait out
    // the whole reply time-out.
    const bool repeat =
        copies_ && !same_request &&
        ((have_last_ && last_request_ != frame && std::equal(last_reply_.begin(), last_reply_.end(), f)) ||
         (!echo_.Known() && Was_Set_Aside(f)));
    // The last reply again, taken for the same command and index with another
    // value: a copy of that acknowledgement may come whenever the controller
    // or a relay sent it, so it is no answer while something may follow it; a
    // controller that acknowledges every value alike is answered at the end
    // of the wait.
    const bool other_value_copy =
        have_last_ && last_request_ != frame &&
        std::equal(frame.begin() + 2, frame.begin() + 6, last_request_.begin() + 2) &&
        std::equal(last_reply_.begin(), last_reply_.end(), f);
    const bool index_fits = echoed == request.Index || echo_.Says_Nothing(echoed);
    if (!late && !repeat && !other_value_copy && !ambiguous && index_fits) {
      if (same_request) {
        owed_.Settle_Before(owed);
        owed_.Answered(0);
      }
      Accept(frame, f, reply, false);
      // A kept frame before it was a stale copy after all. A frame behind this
      // one is a copy (replies come in order), but for the reply to this
      // attempt when this one answered an earlier attempt of the request.
      if (input_.size() > pos && !same_request) copies_ = true;
      left_behind_ = input_.size() - pos;
      if (stray || have_fallback_ || input_.size() > pos) Distrust();
      have_fallback_ = false;
      outcome = Outcome::Accepted;
      return true;
    }
    // A refusal the copy may stand for comes within the controller's usual
    // answering time after the request: once that and a look behind the copy
    // are past with nothing behind it, the copy is the answer.
    if (ambiguous) hold_to_quiet_ = true;
    if (other_value_copy && !late && !repeat && index_fits && !have_fallback_ && pace_.Usual().count() > 0)
      copy_until_ = std::max(Clock::now(), sent_at_ + pace_.Usual()) + pace_.Look_Long();
    else if (hold_to_quiet_ && pace_.Usual().count() > 0)
      copy_until_ = std::max(Clock::now(), sent_at_ + pace_.Usual()) + Quiet_After();
    else
      copy_until_ = Clock::time_point();
    fallback_late_ = late;
    if (late) fallback_owed_ = owed_.At(owed);
    if (late || ambiguous) owed_.Settle_Through(owed);
    if (have_fallback_) stray = true;  // the one kept before was not the reply
    have_fallback_ = true;
    fallback_copy_ = false;
    std::copy_n(f, Reply_Frame_Size, fallback_.begin());
  }
  if (stray) Distrust();
  if (pos > 0) input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(pos));
  return false;
}

size_t Frame_Exchange::Settle(Frame_Channel& channel) {
  // Bounded: a link that never falls quiet still gets its request.
  const Clock::time_point until = Clock::now() + timeout_ / 2;
  size_t dropped = 0;
  std::vector<uint8_t> bytes;
  while (Clock::now() < until) {
    bytes.clear();
    const Frame_Channel::Receive_Result got = channel.Receive(bytes, Settle_Quiet_ms);
    dropped += channel.Drop_Input() + bytes.size();
    if (got != Frame_Channel::Receive_Result::Data) break;
  }
  return dropped;
}

Frame_Exchange::Outcome Frame_Exchange::Attempt(Frame_Channel& channel, const TRequest_Frame& frame,
                                                TReply_Block& reply) {
  // One clock read serves the deadline and the suspect test: on a fast link a
  // clock read is a noticeable share of an exchange.
  Clock::time_point start = Clock::now();
  Clock::time_point deadline = start + timeout_;
  // Bytes waiting now, or left behind the last reply, answer nothing we still
  // wait for: a late or duplicated reply, which settles what the oldest owed
  // requests were waiting for.
  size_t dropped = channel.Drop_Input() + std::exchange(left_behind_, 0);
  const bool after_refusal = std::exchange(settle_next_, false);
  if (((dropped > 0 || std::exchange(resync_, false)) && !echo_.Known()) || after_refusal) {
    // The link has shown a copy or bytes nobody awaited: more of the same
    // may still be on its way, and taken for this request's reply they would
    // shift every later answer by one. Let it fall quiet first.
    dropped += Settle(channel);
    start = Clock::now();
    deadline = start + timeout_;
  }
  bool suspect = start < suspect_until_;
  if (!suspect) Forget_Faults();
  if (dropped > 0) {
    Distrust();
    suspect = true;
    const size_t replies = (dropped + Reply_Frame_Size - 1) / Reply_Frame_Size;
    if (replies > owed_.Count()) copies_ = true;
    owed_.Settle_Oldest(replies);
  }
  input_.clear();
  have_fallback_ = false;
  began_healthy_ = !suspect;
  const size_t set_aside_before = set_aside_count_;
  doubted_ = false;
  have_candidate_ = false;
  unsure_ = false;
  recent_.Sent(U16(&frame[2]), U16(&frame[4]));
  look_until_ = Clock::time_point();
  copy_until_ = Clock::time_point();
  hold_to_quiet_ = false;
  if (!channel.Send(frame)) {
    Distrust();
    return Outcome::Failed;
  }
  sent_at_ = Clock::now();
  Outcome outcome = Outcome::Timed_Out;
  Frame_Channel::Receive_Result got = Frame_Channel::Receive_Result::Data;
  // A frame set aside, refused or left unread: the link is not in step.
  auto out_of_step = [&] {
    if (outcome == Outcome::Rejected && !unsure_) Owe(frame);
    if (outcome == Outcome::Rejected || set_aside_count_ != set_aside_before || left_behind_ > 0)
      resync_ = true;
    return outcome;
  };
  for (;;) {
    // A damaged or foreign first frame leaves this request's own reply to come.
    if (!suspect && Take_Trusted(frame, reply, outcome, suspect)) return out_of_step();
    if (suspect && Take_Suspect(frame, reply, outcome)) return out_of_step();
    // While looking behind a frame out of step, the wait ends with the look:
    // then that frame is taken, unless something came behind it.
    const Clock::time_point now = Clock::now();
    Clock::time_point until = now < look_until_ && look_until_ < deadline ? look_until_ : deadline;
    if (have_fallback_ && copy_until_ != Clock::time_point()) until = std::min(until, copy_until_);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    if (left <= 0) break;
    got = channel.Receive(input_, static_cast<int>(left));
    if (got == Frame_Channel::Receive_Result::Failed) break;
  }
  if (got == Frame_Channel::Receive_Result::Failed) Distrust();
  left_behind_ = input_.size();
  // The wait is over. On a suspect link a frame that may have been the reply is
  // taken now rather than refused: a healthy link would have taken it at once.
  // What came after it may have shown the controller echoing the index.
  if (have_fallback_ && echo_.Answers_Another(U16(&frame[4]), U16(&fallback_[5]))) have_fallback_ = false;
  if (have_fallback_ && fallback_late_ && owed_.Owes_Other_Than(fallback_owed_)) {
    // Taken for an owed request's late reply while later requests' replies
    // are owed too (not only a retry's of the same request): as replies come in order, this one's comes after
    // theirs, and the frame is most likely the reply it was taken for. Refused, it may have been this
    // request's answer, so the request is not sent again; and as that guess shows no new fault, what is owed
    // is forgotten when the fault that left it lies behind.
    have_fallback_ = false;
    doubted_ = true;
  }
  if (have_fallback_) {
    have_fallback_ = false;
    if (!input_.empty()) Distrust();  // part of another frame came behind it
    resync_ = true;
    // Even one taken for a late reply to another request counts as this one's:
    // had that late reply come, this one's would most likely have followed it
    // within the wait, so what was owed was more likely lost. One that came
    // alone in a wait begun on a healthy link shows what the controller echoes.
    Accept(frame, fallback_.data(), reply,
           began_healthy_ && !Suspect() && U16(&fallback_[5]) != U16(&frame[4]));
    return Outcome::Accepted;
  }
  // Refused only for its index echo, the frame may have been a fixed-echo
  // controller's answer: the time-out alone keeps the link no longer suspect.
  if (!doubted_ || got == Frame_Channel::Receive_Result::Failed) Distrust();
  if (set_aside_count_ != set_aside_before || left_behind_ > 0) resync_ = true;
  // A frame that may have been its reply came: owed on that guess, a reply that
  // came would be awaited long after the fault, and each later answer of a
  // controller whose echo tells little would be taken for it.
  if (!doubted_) Owe(frame);
  return got == Frame_Channel::Receive_Result::Failed ? Outcome::Failed : Outcome::Timed_Out;
}

}  // namespace jq
