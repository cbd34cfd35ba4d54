// One request/reply exchange on a framed link (serial line or TCP), with the rule
// that keeps a reply to an earlier request from answering a later one.
//
// A healthy link takes the first 14 bytes as the reply and checks its head,
// tail, checksum and command echo: a controller may answer two requests with
// the same bytes (an acknowledgement that carries the same value for every
// relative move, one that echoes index 0 whatever it was asked), and each of
// those replies answers its own request. Its index echo is weighed by what the
// controller has shown of it (Index_Echo): a frame echoing an index the
// controller is proved not to send for this request (another index, once it
// has echoed two; 0, once it has echoed another number) is a late or repeated
// reply to another request, set aside on a healthy link as on a suspect one,
// whatever else arrives; a wrong value handed out as success is worse than a
// failed call. On a healthy link a frame with an index echo the controller
// has not shown for this request (a copy of an earlier reply, or a fixed echo
// seen for the first time) is weighed as on a suspect link, without making the
// link suspect: the reply behind a copy comes within the wait, and a fixed
// echo taken alone at its end is shown from then on.
//
// A link becomes suspect when it shows a fault: an exchange that ends without
// its reply (time-out, short, damaged or mismatched reply, link error), bytes
// found waiting before a request goes out, bytes after an accepted reply, or a
// reply to another request. Any of these may leave a late or duplicated reply
// in flight, which the command echo alone cannot tell from the awaited one when
// the command repeats (polling axis after axis). For Suspect_Hold_Replies reply
// time-outs after the last such event the exchange weighs what arrives instead
// of taking the first frame, knowing which requests' replies are still owed
// (Owed_Replies: a controller answers in order):
//  - a damaged frame (markers, checksum, or a command echo no recent request
//    carried) ends the attempt at once, as on a healthy link: it was most
//    likely the reply, and only a stale frame could follow it;
//  - a frame that answers another request (its command differs, its index
//    echo is proved another request's, or it echoes the index of an owed
//    request whose index differs from this one's: that request's late reply)
//    is skipped, and settles what was owed for that request;
//  - a frame whose index echo is none the controller has shown for this
//    request (another index than its own, 0 from one that has echoed another
//    number) is the reply at once when no recent request carried its command
//    and index (Recent_Requests): no stale reply can echo them, so it is the
//    answer of a controller with a fixed echo it has not yet shown on a
//    healthy link; but one that repeats byte for byte the last reply to
//    another request may be a copy of it, which echoes the same unasked
//    index, and is kept as below. Otherwise it is never the reply: it may be
//    a stale reply.
//    It alone does not prolong the suspect time, so such a controller's
//    answers are taken again once its fault lies behind it, and the request is
//    not sent again (it may have been done);
//  - a frame that may be a late reply to an owed request other than this one
//    (a controller that echoes 0 may send it for any), or, once the controller
//    has sent more replies than it owed (a copy), that repeats byte for byte
//    the last accepted reply to another request or a frame skipped before,
//    may be the reply or a stale copy: the newest of them is kept, and taken
//    when nothing better has come by the end of the reply wait;
//  - a frame whose index echo says nothing of the request, while the owed
//    requests of its command are not all this one, may be another's late
//    reply even when the oldest owed is this request's earlier attempt: it is
//    kept, and the wait takes the last frame that came before the link fell
//    quiet, for replies come in order and this request's own comes last;
//  - any other frame with the right command echo is the reply, at once.
// But a frame whose index echo says nothing of the request, behind a different
// one that said nothing either and came while a reply of its command was owed,
// ends the attempt as refused: a busy controller may send the late reply after
// this request's own, so their order does not tell which one answers it. The
// request is not sent again, and neither is owed any longer.
// What it cannot tell apart stays as on a healthy link: a copy that repeats
// the reply of the same command and index, and, from a controller that has
// never echoed anything but 0, a reply echoing 0.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device_api/command.h"
#include "device_api/frames.h"
#include "device_api/index_echo.h"
#include "device_api/owed_replies.h"
#include "device_api/recent_requests.h"
#include "device_api/reply_pace.h"

namespace jq {

// One slot's byte stream to its controller, as a framed link's transport offers it.
class Frame_Channel {
 public:
  enum class Receive_Result { Data, Timed_Out, Failed };
  virtual ~Frame_Channel() = default;
  // Drops what has arrived and was not read; answers how many bytes that was.
  virtual size_t Drop_Input() = 0;
  virtual bool Send(const TRequest_Frame& frame) = 0;
  // Waits up to `timeout_ms` for input and appends what has arrived. Failed means
  // the link cannot deliver any more (hang-up, reset, device error).
  virtual Receive_Result Receive(std::vector<uint8_t>& bytes, int timeout_ms) = 0;
};

constexpr int Suspect_Hold_Replies = 4;
// How long a link that showed a copy or stray bytes must stay quiet before the
// next request goes out: longer than the gap between a reply and its copy.
constexpr int Settle_Quiet_ms = 25;

class Frame_Exchange {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Outcome { Accepted, Rejected, Timed_Out, Failed };

  explicit Frame_Exchange(int reply_timeout_ms) : timeout_(reply_timeout_ms) {}

  // Drops waiting input, sends the frame and reads its reply for at most the reply
  // time-out. Accepted leaves the reply in `reply` (its status not yet judged).
  Outcome Attempt(Frame_Channel& channel, const TRequest_Frame& frame, TReply_Block& reply);

  // A link opened or closed starts afresh, with another controller perhaps.
  void Trust() {
    suspect_until_ = Clock::time_point();
    // What the last link left unread stays with that link: counted on the new
    // one, it would make its first exchange look like a fault.
    left_behind_ = 0;
    resync_ = false;
    settle_next_ = false;
    have_last_ = false;
    had_before_ = false;
    echo_.Forget();
    pace_.Forget();
    recent_.Clear();
    owed_.Clear();
    Forget_Faults();
  }
  bool Suspect() const { return Clock::now() < suspect_until_; }
  // True once this link's controller has shown that it echoes the request's index.
  bool Echoes_Index() const { return echo_.Known(); }
  // The last attempt refused a frame that may have been its answer: sending
  // the request again may have the controller do it twice.
  bool Answer_Doubted() const { return doubted_; }
  // The controller refused the request and is asked again: a copy of an
  // earlier success may still be on its way, and would answer the retry.
  // The next attempt lets the link fall quiet before it sends.
  void Refused();

 private:
  void Distrust();
  // Looks for the reply in what has arrived; true once it is decided.
  // Turns `suspect` on when the first frame answers another request.
  bool Take_Trusted(const TRequest_Frame& frame, TReply_Block& reply, Outcome& outcome, bool& suspect);
  bool Take_Suspect(const TRequest_Frame& frame, TReply_Block& reply, Outcome& outcome);
  // A damaged reply ends the attempt; `taken` bytes of the input were read.
  void Refuse(size_t taken, Outcome& outcome);
  // The input starts with the last reply again and holds this request's own
  // reply behind it.
  bool Copy_Ahead(const TRequest_Frame& frame, uint16_t index) const;
  // The input is the last reply again, to another request, at a time out of
  // step with the link's pace: what follows it shortly is looked at first.
  bool Look_Behind(const TRequest_Frame& frame);
  // Drops input until the link has been quiet a while; answers how many bytes.
  size_t Settle(Frame_Channel& channel);
  // `clean` when nothing on the link gave cause to doubt the reply.
  void Accept(const TRequest_Frame& frame, const uint8_t* data, TReply_Block& reply, bool clean);
  // The attempt ended without its reply, which may still come.
  void Owe(const TRequest_Frame& frame);
  void Set_Aside(const uint8_t* data);
  bool Was_Set_Aside(const uint8_t* data) const;
  // What a fault left behind, once the link is healthy again. What is owed
  // stays until it comes or is outlived: a late reply may come after that.
  void Forget_Faults() {
    owed_.Drop_Answered();
    owed_.Expire(Clock::now() - timeout_ * Owed_Hold_Replies);
    set_aside_count_ = 0;
    copies_ = false;
  }

  std::chrono::milliseconds timeout_;
  Clock::time_point suspect_until_{};
  std::vector<uint8_t> input_;
  // Bytes of the last attempt's input after what it took: part of another reply.
  size_t left_behind_ = 0;
  // The last attempt met a copy or a frame it had no use for: the next one
  // lets the link fall quiet before it sends.
  bool resync_ = false;
  // The last attempt's answer was a refusal, to be asked again.
  bool settle_next_ = false;
  // The last accepted reply and its request, to know the reply when it comes again.
  bool have_last_ = false;
  TRequest_Frame last_request_{};
  std::array<uint8_t, Reply_Frame_Size> last_reply_{};
  // The accepted reply before the last one, to go back to when the last one
  // was a refusal.
  bool had_before_ = false;
  TRequest_Frame request_before_{};
  std::array<uint8_t, Reply_Frame_Size> reply_before_{};
  // The attempt began on a link that had shown no fault.
  bool began_healthy_ = false;
  // The attempt refused a frame only for its index echo.
  bool doubted_ = false;
  // On a suspect link: the newest frame that may be the reply or a stale copy.
  bool have_fallback_ = false;
  // It repeats the last accepted reply, echoing what no recent request asked.
  bool fallback_copy_ = false;
  std::array<uint8_t, Reply_Frame_Size> fallback_{};
  // It was taken for the late reply of an owed request.
  bool fallback_late_ = false;
  TCommand_Request fallback_owed_{};
  // A frame this wait met that may answer the request, echoing nothing of its
  // index, while a reply of its command was owed: the late one or this
  // request's own. A second such frame that differs from it leaves nothing to
  // tell which answers this request.
  bool have_candidate_ = false;
  std::array<uint8_t, Reply_Frame_Size> candidate_{};
  // The attempt failed on two such frames: both the owed reply and one that may
  // be this request's came, so neither is owed any longer.
  bool unsure_ = false;
  Index_Echo echo_;
  Reply_Pace pace_;
  Clock::time_point sent_at_{};
  // Until when the attempt looks for a frame behind a first one out of step.
  Clock::time_point look_until_{};
  Clock::time_point looked_at_{};
  // Until when a kept copy of the last acknowledgement waits for a reply
  // behind it before it is taken; unset, it waits out the reply time.
  Clock::time_point copy_until_{};
  // A frame that may answer another owed request or this one is kept: the
  // wait takes the last frame that came before the link fell quiet.
  bool hold_to_quiet_ = false;
  // How long the link stays quiet behind a kept frame before it is taken: a
  // few answering times, and no less than the gap between two frames a busy
  // controller sends back to back.
  Clock::duration Quiet_After() const {
    return std::max<Clock::duration>(pace_.Look_Long(), std::chrono::milliseconds(Settle_Quiet_ms));
  }
  Recent_Requests recent_;
  Owed_Replies owed_;
  // The newest frames skipped as replies to other requests, so that a copy of
  // one is not taken for the awaited reply.
  static constexpr size_t Set_Aside_Kept = 4;
  std::array<std::array<uint8_t, Reply_Frame_Size>, Set_Aside_Kept> set_aside_{};
  size_t set_aside_count_ = 0;
  // Since the fault, the controller has sent a reply nobody owed: a copy, which
  // a reply repeating an earlier one byte for byte may be.
  bool copies_ = false;
};

}  // namespace jq
