// What the USB reader keeps of the input reports it reads (replies for the
// waiting caller, pushed words per slot) and how a reply report reads; apart
// from the reader thread and hidapi, so the reports can be tried alone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "device_api/command.h"
#include "device_api/index_echo.h"
#include "device_api/owed_replies.h"
#include "device_api/recent_requests.h"
#include "device_api/usb_link.h"

namespace jq {

// Where the fields of a reply report end; a shorter report lacks them.
constexpr int Reply_Value_End = 10;
constexpr int Reply_Push_End = 14;

// What the reader thread stores and the callers read; guarded by Receive_Lock.
struct Receive_State {
  using Clock = std::chrono::steady_clock;

  std::mutex Receive_Lock;
  std::condition_variable Reply_Arrived;
  uint8_t Reply_Report[USB_In_Report_Size] = {};
  int Reply_Length = 0;
  bool Reply_Ready = false;
  // The one transaction waiting for a reply (Command_Lock lets only one wait).
  bool Awaiting = false;
  int32_t Awaited_Slot = -1;
  uint16_t Awaited_Command = 0;
  uint16_t Awaited_Index = 0;
  int32_t Awaited_Value = 0;
  uint64_t Waits = 0;  // counts the waits begun
  int32_t Push_Table[Slot_Count][Push_Words] = {};

  // A slot that has shown no fault takes the first reply report with the
  // awaited command echo: a controller may answer two requests with the same
  // report (one that echoes index 0 whatever it was asked, an acknowledgement
  // that carries the same value for every move), and each answers its own
  // request. A report whose index echo the slot's controller is proved not to
  // send for the awaited request (Index_Echo) answers another request and is
  // skipped, on a healthy slot as on a suspect one; one with an echo not
  // shown for this request is weighed. The command echo
  // alone cannot tell a late or repeated reply to an earlier request from the
  // awaited one when the command repeats (polling axis after axis), so, as on
  // the framed links (see Frame_Exchange for the whole rule), a slot whose
  // exchange ended without its reply, or that was sent a reply to another
  // request, is suspect for a while, and weighs what arrives knowing which
  // replies it still owes (Owed_Replies): a report echoing the index of an owed
  // request other than the awaited one is that request's late reply; one whose
  // echo the controller has not shown for the awaited request is the reply
  // when no recent request asked its command and index (a fixed echo's
  // answer), else refused (it alone does not prolong the suspect time); one that may be a late reply to
  // another owed request (from a controller that echoes 0) or, once the slot
  // has sent a reply it did not owe (a copy), that repeats byte for byte the
  // last reply to another request, is kept, the newest of them, and taken when
  // nothing better came by the end of the wait (unless the wait saw another
  // report echoing nothing of the index that may answer an owed request: then
  // either may be the awaited one, and the call fails); any other is the reply, at once,
  // unless a report with the same echo came before it in the wait, taken for
  // an owed request's late reply by that echo, and differs: a USB front end may
  // send a held report after the next one's, so the two may answer either
  // request, and the call fails.
  struct Slot_Trust {
    Clock::time_point Suspect_Until{};
    bool Have_Last = false;
    uint16_t Last_Command = 0, Last_Index = 0;
    int32_t Last_Value = 0;
    uint8_t Last_Reply[Reply_Push_End] = {};
    Index_Echo Echo;
    Recent_Requests Recent;
    Owed_Replies Owed;
    bool Copies = false;  // since the fault, a reply came that nothing owed
    // The last wait took a report kept as an owed request's late reply for
    // its own answer: the reply of one of the two may still come.
    bool Served_Twice = false;
  };
  Slot_Trust Trust[Slot_Count];
  // The wait began on a slot that had shown no fault.
  bool Began_Healthy = false;
  // The wait refused a report only for its index echo.
  bool Doubted = false;
  // On a suspect slot: the newest report that may be the awaited reply.
  bool Have_Fallback = false;
  // It was taken for the late reply of an owed request.
  bool Fallback_Late = false;
  TCommand_Request Fallback_Owed{};
  // It may answer an owed request other than the awaited one, or the awaited
  // one: its echo says nothing of the index.
  bool Fallback_Unsure = false;
  // It repeats the slot's last reply, echoing what no recent request asked.
  bool Fallback_Copy = false;
  uint8_t Fallback_Report[USB_In_Report_Size] = {};
  int Fallback_Length = 0;
  // The last report of the wait taken for an owed request's late reply by
  // what tells nothing of the request it answers.
  bool Have_Late = false;
  uint8_t Late_Report[Reply_Value_End] = {};
  // The wait follows one whose report served twice (Slot_Trust): a report
  // that says nothing of its request is weighed, whenever it comes.
  bool Weigh_Late = false;
  // The wait saw two reports either of which may be the awaited one, and
  // cannot tell which: it ends, failed.
  bool Ambiguous = false;

  // Starts the wait for the reply to `request` on `slot`. Called with Receive_Lock held.
  void Await(int32_t slot, const TCommand_Request& request);

  // Keeps one input report of `length` bytes: a push report updates the slot's
  // push words it holds; a reply report completes the waiting transaction when it
  // is the awaited one. A reply to another command, or one from another slot, is
  // skipped, and so is one a suspect slot does not take at once (see Slot_Trust);
  // once the awaited reply is stored it stays until the waiter has copied it,
  // since a report read in the same pass (before the waiter runs) must not
  // replace it. True when the report completed the awaited reply. A slot outside
  // the table is ignored.
  bool Store_Report(int32_t slot, const uint8_t (&report)[USB_In_Report_Size], int length);

  // The slot whose reply a transaction still awaits, or -1; `wait` (when given)
  // tells that wait from every other.
  int32_t Slot_Awaiting_Reply(uint64_t* wait = nullptr);

  // The reply wait ended without the awaited reply: a kept report that may be
  // it completes the wait now. True when it did. Called with Receive_Lock held.
  bool Take_Fallback(int32_t slot);

  // The stored reply as the caller's reply block; the push word it carries goes
  // to the slot's first push word. Called with Receive_Lock held.
  void Take_Reply(int32_t slot, TReply_Block& reply);

  // An exchange on `slot` ended without its reply. Called with Receive_Lock held.
  void Distrust(int32_t slot);
  // The awaited request's wait ended without its reply, which may still come.
  // Called with Receive_Lock held.
  void Owe(int32_t slot);
  // A link opened or closed on `slot` starts afresh. Called with Receive_Lock held.
  void Trust_Anew(int32_t slot);

 private:
  // Keeps `report` as the one that may be the awaited reply.
  void Keep_Fallback(int32_t slot, const uint8_t (&report)[USB_In_Report_Size], int length, bool late,
                     bool copy);
  void Keep_Late(const uint8_t* report);
  // Stores `report` as the awaited reply and wakes the waiter.
  // `clean` when nothing on the slot gave cause to doubt the report.
  void Complete(int32_t slot, const uint8_t* report, int length, bool clean);
};

}  // namespace jq
