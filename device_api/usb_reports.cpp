#include "device_api/usb_reports.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "device_api/frame_exchange.h"

namespace jq {
namespace {

int32_t Read_I32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Read_U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

void Receive_State::Await(int32_t slot, const TCommand_Request& request) {
  ++Waits;
  Reply_Ready = false;
  Ambiguous = false;
  Have_Late = false;
  Have_Fallback = false;
  Fallback_Unsure = false;
  Doubted = false;
  const Clock::time_point now = Clock::now();
  Began_Healthy = Valid_Slot(slot) && now >= Trust[slot].Suspect_Until;
  if (Began_Healthy) {
    // What is owed stays until it comes or is outlived (see Owed_Replies).
    Trust[slot].Owed.Drop_Answered();
    Trust[slot].Owed.Expire(now - std::chrono::milliseconds(USB_Reply_Timeout_ms) * Owed_Hold_Replies);
    Trust[slot].Copies = false;
    Trust[slot].Served_Twice = false;
  }
  Weigh_Late = Valid_Slot(slot) && std::exchange(Trust[slot].Served_Twice, false);
  if (Valid_Slot(slot)) Trust[slot].Recent.Sent(request.Command, request.Index);
  Awaiting = true;
  Awaited_Slot = slot;
  Awaited_Command = request.Command;
  Awaited_Index = request.Index;
  Awaited_Value = request.Value;
}

void Receive_State::Complete(int32_t slot, const uint8_t* report, int length, bool clean) {
  Slot_Trust& trust = Trust[slot];
  std::memcpy(Reply_Report, report, sizeof Reply_Report);
  Reply_Length = length;
  Reply_Ready = true;
  trust.Have_Last = true;
  trust.Last_Command = Awaited_Command;
  trust.Last_Index = Awaited_Index;
  trust.Last_Value = Awaited_Value;
  std::memset(trust.Last_Reply, 0, sizeof trust.Last_Reply);
  std::memcpy(trust.Last_Reply, report, static_cast<size_t>(std::min(length, Reply_Push_End)));
  trust.Echo.Took(Awaited_Index, Read_U16(report + 4), clean);
  Reply_Arrived.notify_all();
}

bool Receive_State::Store_Report(int32_t slot, const uint8_t (&report)[USB_In_Report_Size], int length) {
  if (!Valid_Slot(slot) || length <= 0) return false;
  std::lock_guard<std::mutex> lock(Receive_Lock);
  if (report[0] == Report_Push) {
    if (length >= 5) Push_Table[slot][0] = Read_I32(report + 1);
    if (length >= 9) Push_Table[slot][1] = Read_I32(report + 5);
  } else if (report[0] == Report_Reply && length >= Reply_Value_End) {
    Slot_Trust& trust = Trust[slot];
    const uint16_t command = Read_U16(report + 2), echoed = Read_U16(report + 4);
    trust.Echo.Heard(echoed);
    // The owed request this report may answer; by its index, unless the echo
    // tells nothing of the request (then it may answer any).
    const int owed = trust.Owed.Find(command, echoed, trust.Echo.Says_Nothing(echoed));
    const bool awaited = Awaiting && !Reply_Ready && !Ambiguous && Awaited_Slot == slot;
    // An owed request whose index this report echoes, when the awaited one's
    // differs: its late reply, whatever the controller echoes.
    const int owed_by_index =
        !awaited || echoed != Awaited_Index ? trust.Owed.Find(command, echoed, false) : -1;
    if (!awaited || command != Awaited_Command || trust.Echo.Answers_Another(Awaited_Index, echoed) ||
        owed_by_index >= 0) {
      // A reply to another request: late, repeated, or from another slot.
      if (owed_by_index >= 0)
        trust.Owed.Settle_Through(owed_by_index);
      else if (owed >= 0)
        trust.Owed.Settle_Through(owed);
      else if (!awaited)
        trust.Copies = true;
      if (awaited && command == Awaited_Command) {
        Distrust(slot);
        Began_Healthy = false;
        // Taken for an owed request's late reply by an index that a
        // controller echoing 0 sends for every request.
        if (owed_by_index >= 0 && trust.Echo.Says_Nothing(echoed)) Keep_Late(report);
      }
      return false;
    }
    // A reply still owed to another request may come long after its fault:
    // a report that may be it is weighed.
    const bool suspect = Clock::now() < trust.Suspect_Until ||
                         (owed >= 0 && !trust.Owed.Is(owed, {Awaited_Command, Awaited_Index, Awaited_Value}));
    const bool fits = trust.Echo.Fits(Awaited_Index, echoed);
    const int compared = std::min(length, Reply_Push_End);
    const bool last_request = trust.Have_Last && trust.Last_Command == Awaited_Command &&
                              trust.Last_Index == Awaited_Index && trust.Last_Value == Awaited_Value;
    // The last reply to another request again.
    const bool copy_of_last = trust.Have_Last && !last_request &&
                              std::memcmp(trust.Last_Reply, report, static_cast<size_t>(compared)) == 0;
    if (suspect && !fits && !Began_Healthy && trust.Owed.Find(command, 0, true) < 0 &&
        !trust.Recent.Asked(command, echoed)) {
      // Echoing what no recent request asked: no stale reply, a fixed echo's
      // answer (see Frame_Exchange), unless it repeats the last one.
      if (copy_of_last) {
        Keep_Fallback(slot, report, length, false, true);
        return false;
      }
      if (!Have_Fallback || Fallback_Copy) {
        if (Have_Fallback) Distrust(slot);
        Complete(slot, report, length, false);
        return true;
      }
    }
    if (suspect && !fits && !Began_Healthy) {
      // Another index than the awaited one's on a slot that has shown a fault:
      // a stale reply, or a fixed echo not yet shown (see Frame_Exchange).
      Doubted = true;
      return false;
    }
    // On a healthy slot, a report with an index echo the controller has not
    // shown for this request is weighed too (see Frame_Exchange).
    if (suspect || !fits) {
      const TCommand_Request request{Awaited_Command, Awaited_Index, Awaited_Value};
      const bool says_nothing = trust.Echo.Says_Nothing(echoed);
      const bool may_be_retry = owed >= 0 && trust.Owed.Is(owed, request);
      // An owed request other than the awaited one may have sent it as well
      // (see Frame_Exchange).
      const bool unsure = may_be_retry && says_nothing && trust.Owed.Owes_Another_Of(command, request);
      const bool same_request = may_be_retry && !unsure;
      const bool late = owed >= 0 && !same_request && !unsure;
      const bool repeat = trust.Copies && copy_of_last && !same_request;
      // A report taken earlier in the wait for an owed request's late reply
      // by an echo that tells nothing of the index (a controller echoing 0
      // sends the owed index-0 request's echo to every request) may have been
      // the awaited one as well.
      const bool kept_unsure = (Have_Fallback && (Fallback_Late || Fallback_Unsure)) ||
                               (Have_Late && Read_U16(Late_Report + 4) == echoed);
      if (kept_unsure && (late || unsure) && says_nothing) {
        // A second report that may be an owed request's late reply or the
        // awaited one, behind one kept or taken as such: a USB front end may
        // hold a report back and send it after the next one's, so their order
        // does not tell which is the awaited reply. The call fails rather than
        // risk the other request's value or result.
        trust.Owed.Settle_Through(owed);
        Have_Fallback = false;
        Ambiguous = true;
        Distrust(slot);
        Reply_Arrived.notify_all();
        return false;
      }
      if (late || unsure || repeat || !fits) {
        if (late) Fallback_Owed = trust.Owed.At(owed);
        if (late || unsure) trust.Owed.Settle_Through(owed);
        Keep_Fallback(slot, report, length, late, false);
        Fallback_Unsure = unsure;
        return false;
      }
      if (same_request) {
        trust.Owed.Settle_Before(owed);
        trust.Owed.Answered(0);
      }
      if (Have_Fallback && Fallback_Late) Keep_Late(Fallback_Report);
      if (Have_Late && Read_U16(Late_Report + 4) == echoed &&
          std::memcmp(Late_Report + 1, report + 1, Reply_Value_End - 1) != 0) {
        // A report taken for an owed request's late reply came first, and this
        // one, differing, would be the awaited reply: but a USB front end may
        // hold a report back and send it after the next one's, and nothing in
        // two reports with the same echo tells which answers which. The call
        // fails rather than risk the other request's value or result.
        Have_Fallback = false;
        Ambiguous = true;
        Distrust(slot);
        Reply_Arrived.notify_all();
        return false;
      }
      if (Have_Fallback) Distrust(slot);  // the report kept before was a stale copy
      if (!Have_Fallback && Weigh_Late && trust.Echo.Says_Nothing(echoed)) {
        // The last wait's report served as an owed request's late reply and as
        // its own answer, so one of those replies may still come, held back by
        // the front end, at any moment: how soon a report follows the request
        // tells nothing, since the request itself may have gone out late. If
        // another follows within the wait, nothing tells them apart and the
        // call fails; if none, it is the answer.
        Keep_Fallback(slot, report, length, true, false);
        return false;
      }
    }
    Complete(slot, report, length, !suspect);
    return true;
  }
  return false;
}

void Receive_State::Keep_Fallback(int32_t slot, const uint8_t (&report)[USB_In_Report_Size], int length,
                                  bool late, bool copy) {
  // A kept report alone is no sign of a fault: it may well be the reply. One
  // kept before and now replaced is.
  if (Have_Fallback) Distrust(slot);
  std::memcpy(Fallback_Report, report, sizeof Fallback_Report);
  Fallback_Length = length;
  Have_Fallback = true;
  Fallback_Late = late;
  Fallback_Unsure = false;
  Fallback_Copy = copy;
}

void Receive_State::Keep_Late(const uint8_t* report) {
  std::memcpy(Late_Report, report, sizeof Late_Report);
  Have_Late = true;
}

bool Receive_State::Take_Fallback(int32_t slot) {
  if (!Have_Fallback || Reply_Ready || !Valid_Slot(slot) || Awaited_Slot != slot) return false;
  Have_Fallback = false;
  // What came after it may have shown the controller echoing the index.
  if (Trust[slot].Echo.Answers_Another(Awaited_Index, Read_U16(Fallback_Report + 4))) return false;
  if (Fallback_Late && Trust[slot].Owed.Owes_Other_Than(Fallback_Owed)) {
    // Taken for an owed request's late reply while later requests' replies
    // are owed too: most likely it is the reply it was taken for (see
    // Frame_Exchange::Attempt). Refused only on that guess, which shows no
    // new fault.
    Doubted = true;
    return false;
  }
  // Even one taken for a late reply to another request counts as this one's
  // (see Frame_Exchange::Attempt); what was owed may then still come.
  if (Fallback_Late) Trust[slot].Served_Twice = true;
  Complete(slot, Fallback_Report, Fallback_Length,
           Began_Healthy && Clock::now() >= Trust[slot].Suspect_Until &&
               Read_U16(Fallback_Report + 4) != Awaited_Index);
  return true;
}

void Receive_State::Owe(int32_t slot) {
  if (Valid_Slot(slot)) Trust[slot].Owed.Add({Awaited_Command, Awaited_Index, Awaited_Value});
}

void Receive_State::Distrust(int32_t slot) {
  if (Valid_Slot(slot))
    Trust[slot].Suspect_Until =
        Clock::now() + std::chrono::milliseconds(USB_Reply_Timeout_ms) * Suspect_Hold_Replies;
}

void Receive_State::Trust_Anew(int32_t slot) {
  if (Valid_Slot(slot)) Trust[slot] = Slot_Trust{};
}

int32_t Receive_State::Slot_Awaiting_Reply(uint64_t* wait) {
  std::lock_guard<std::mutex> lock(Receive_Lock);
  if (wait) *wait = Waits;
  return Awaiting && !Reply_Ready && !Ambiguous ? Awaited_Slot : -1;
}

void Receive_State::Take_Reply(int32_t slot, TReply_Block& reply) {
  const uint8_t* r = Reply_Report;
  reply.Status = r[1];
  reply.Command = Read_U16(r + 2);
  reply.Index = Read_U16(r + 4);
  reply.Value = Read_I32(r + 6);
  if (Valid_Slot(slot) && Reply_Length >= Reply_Push_End) Push_Table[slot][0] = Read_I32(r + 10);
}

}  // namespace jq
