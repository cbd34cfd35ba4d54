#include "device_api/usb_link.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "device_api/export_table.h"
#include "device_api/link_backend.h"
#include "device_api/usb_reports.h"
#include "platform/runtime/codepage.h"

namespace jq {
namespace {

using Clock = std::chrono::steady_clock;

// hidapi gives wide texts; the library compares 8-bit texts in the system's code
// page, as the caller's serial number is written: a Chinese serial number matches
// its GBK bytes.
std::string Narrow(const wchar_t* text) {
  std::u16string units;
  for (; text && *text; ++text) {
    const auto c = static_cast<uint32_t>(*text);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(c > 0x10FFFF ? u'?' : static_cast<char16_t>(c));
    }
  }
  return rtl::EncodeText(units, rtl::CP_ACP);
}

bool Is_Our_Device(const hid_device_info& info) {
  return Narrow(info.manufacturer_string) == "Pelund Tech" ||
         Narrow(info.product_string).find("JQ-") != std::string::npos;
}

// The open device handles and what the reader waits for. `Lock` is held by the
// reader while it reads a handle and by open and close while they change one, so
// a handle is never freed under a read; Handles change only under Command_Lock
// too, so a transaction (which holds Command_Lock) writes without `Lock`. Taken
// after Command_Lock, before Receive_Lock; by all but the reader through Enter.
struct USB_Devices {
  std::mutex Lock;
  // The reader lets Lock go only for a moment between two reads, and a mutex
  // does not hand over in order: it would mostly take Lock straight back, and
  // a caller could wait as long as the reader keeps reading (it does while a
  // silent controller's reply is awaited, and the transaction awaiting it may
  // be the caller, which then never ends). So a caller holds Turn while it
  // waits for Lock, and the reader takes Turn before it takes Lock back: a
  // caller waits for one read at most.
  std::mutex Turn;
  std::condition_variable Changed;  // a handle opened, a reply awaited, the period changed, the end
  std::array<hid_device*, Slot_Count> Handles{};
  // Milliseconds between passes; written by JQ_Set_Thread_Timeout.
  std::atomic<int32_t> Poll_Period{5};
  bool Terminated = false;  // guarded by Lock

  std::unique_lock<std::mutex> Enter() {
    std::lock_guard<std::mutex> turn(Turn);
    return std::unique_lock<std::mutex>(Lock);
  }

  bool Any_Open() const {
    for (hid_device* h : Handles)
      if (h) return true;
    return false;
  }

  // Wakes the reader after a change made under Lock (or a store of an atomic).
  void Wake() {
    { std::unique_lock<std::mutex> lock = Enter(); }
    Changed.notify_all();
  }
};

// The one reader: a pass reads every open device once without blocking, then
// the next pass follows Poll_Period later. Between passes it waits on the input of
// the device whose reply a caller awaits, so the reply is taken when it arrives,
// and with no device open it waits for one to be opened. Starts at once;
// Terminate wakes it, WaitFor joins it.
class TUSBThread {
 public:
  TUSBThread(USB_Devices& devices, Receive_State& received)
      : devices_(devices), received_(received), thread_([this] { ReadLoop(); }) {}
  ~TUSBThread() {
    Terminate();
    WaitFor();
  }
  TUSBThread(const TUSBThread&) = delete;
  TUSBThread& operator=(const TUSBThread&) = delete;

  void Terminate() {
    {
      std::unique_lock<std::mutex> lock = devices_.Enter();
      devices_.Terminated = true;
    }
    devices_.Changed.notify_all();
  }

  void WaitFor() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  // The longest a blocking read holds the device lock, so that a close or the end
  // of the library never waits longer.
  static constexpr int Max_Read_Slice_ms = 50;
  // Between two passes at poll period 0. The reader still waits in the kernel
  // there, for this long or until a caller awaits a reply (and then in the
  // device's read): a reader that only yielded between passes would run
  // whenever a busy neighbour on its core let it, a time slice later, and a
  // reply would wait that long to be taken.
  static constexpr std::chrono::microseconds Zero_Period_Nap{100};

  // Answers what the read answered: the report's length, 0 for none, -1 for an error.
  int Read_One(std::unique_lock<std::mutex>& io, int32_t slot, int timeout_ms) {
    hid_device* handle = devices_.Handles[slot];
    if (!handle) return 0;
    std::memset(buffer_, 0, sizeof buffer_);
    const int n = timeout_ms > 0 ? hid_read_timeout(handle, buffer_, sizeof buffer_, timeout_ms)
                                 : hid_read(handle, buffer_, sizeof buffer_);
    if (n > 0) received_.Store_Report(slot, buffer_, n);
    // Between reads the lock is let go, so open and close never wait for a pass.
    Let_Others_In(io);
    return n;
  }

  // Lets those waiting for the lock in before taking it back (see
  // USB_Devices::Turn).
  void Let_Others_In(std::unique_lock<std::mutex>& io) {
    io.unlock();
    std::lock_guard<std::mutex> turn(devices_.Turn);
    io.lock();
  }

  void ReadLoop() {
    std::unique_lock<std::mutex> io(devices_.Lock);
    Clock::time_point next_pass = Clock::now();
    uint64_t failed_wait = 0;  // the wait whose device's read failed, or 0
    // The period the passes follow: a new one is taken at once, with a pass, so
    // that a reader asked to read more often does not first sleep out the old one.
    int32_t period_in_force = devices_.Poll_Period.load();
    while (!devices_.Terminated) {
      if (!devices_.Any_Open()) {
        devices_.Changed.wait(io, [this] { return devices_.Terminated || devices_.Any_Open(); });
        next_pass = Clock::now();
        continue;
      }
      if (Clock::now() >= next_pass || devices_.Poll_Period.load() != period_in_force) {
        for (int32_t slot = 0; slot < Slot_Count && !devices_.Terminated; ++slot) Read_One(io, slot, 0);
        period_in_force = devices_.Poll_Period.load();
        const int32_t period = std::max<int32_t>(0, period_in_force);
        next_pass = Clock::now() + (period > 0 ? Clock::duration(std::chrono::milliseconds(period))
                                               : Clock::duration(Zero_Period_Nap));
      }
      // While a caller awaits a reply, wait on that device's input. A read that
      // fails returns at once and would fail again: that device waits for the next
      // pass, as every device whose reply nobody awaits.
      uint64_t wait = 0;
      const int32_t awaited = received_.Slot_Awaiting_Reply(&wait);
      if (awaited >= 0 && awaited < Slot_Count && devices_.Handles[awaited] && wait != failed_wait) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_pass - Clock::now()).count();
        if (Read_One(io, awaited, static_cast<int>(std::clamp<int64_t>(left, 1, Max_Read_Slice_ms))) < 0)
          failed_wait = wait;
      } else {
        devices_.Changed.wait_until(io, next_pass, [&] {
          uint64_t now_awaited = 0;
          return devices_.Terminated || devices_.Poll_Period.load() != period_in_force ||
                 (received_.Slot_Awaiting_Reply(&now_awaited) >= 0 && now_awaited != failed_wait);
        });
      }
    }
  }

  USB_Devices& devices_;
  Receive_State& received_;
  uint8_t buffer_[USB_In_Report_Size] = {};
  std::thread thread_;
};

class USB_Link final : public Link_Backend {
 public:
  void Start() override {
    hid_init();
    USB_Thread = std::make_unique<TUSBThread>(devices_, received_);
  }

  void Stop() override {
    if (USB_Thread) {
      USB_Thread->Terminate();
      USB_Thread->WaitFor();
      USB_Thread.reset();
    }
    for (int32_t slot = 0; slot < Slot_Count; ++slot) Close(slot);
    hid_exit();
  }

  int32_t Transaction(int32_t slot, const TCommand_Request& request, TReply_Block& reply) override {
    return USB_Transaction(slot, request, reply);
  }

  int32_t USB_Transaction(int32_t slot, const TCommand_Request& request, TReply_Block& reply) {
    if (!Valid_Slot(slot)) return Result_Fail;
    // Handles change only under Command_Lock, which the caller holds.
    hid_device* handle = devices_.Handles[slot];
    if (!handle) return Result_Fail;
    uint8_t report[USB_Out_Report_Size];
    Build_USB_Out_Report(request.Command, request.Index, request.Value, report);

    Receive_State& rx = received_;
    {
      std::lock_guard<std::mutex> lock(rx.Receive_Lock);
      rx.Await(slot, request);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(USB_Reply_Timeout_ms);
    const bool written = hid_write(handle, report, sizeof report) >= 0;
    if (written) devices_.Wake();
    std::unique_lock<std::mutex> lock(rx.Receive_Lock);
    if (written) rx.Reply_Arrived.wait_until(lock, deadline, [&] { return rx.Reply_Ready || rx.Ambiguous; });
    if (written && !rx.Reply_Ready && !rx.Ambiguous) {
      // The reader may have run late and left reports that came in time
      // unread: what the wait decides on a kept report (or on none) must rest
      // on every report the device had by the deadline, not on when the
      // reader last ran.
      lock.unlock();
      Read_What_Came(slot);
      lock.lock();
    }
    rx.Awaiting = false;
    // Both the awaited reply and an owed one came, and which is which is unknown.
    if (rx.Ambiguous) return Result_Fail;
    if (written) rx.Take_Fallback(slot);
    if (!written || !rx.Reply_Ready) {
      // A report refused only for its index echo may have been a fixed-echo
      // controller's answer: that alone does not prolong the slot's suspect time.
      if (!written || !rx.Doubted) rx.Distrust(slot);
      // Nor is it owed: each later answer would be taken for its late reply.
      if (written && !rx.Doubted) rx.Owe(slot);
      return Result_Fail;
    }
    rx.Take_Reply(slot, reply);
    return reply.Status == 0 ? Result_OK : Result_Fail;
  }

  // Reads the reports `slot`'s device holds now, until the awaited reply is
  // settled either way. Called with Command_Lock held, without Receive_Lock.
  void Read_What_Came(int32_t slot) {
    std::unique_lock<std::mutex> io = devices_.Enter();
    hid_device* handle = devices_.Handles[slot];
    uint8_t report[USB_In_Report_Size];
    // A device that keeps sending (push reports) must not hold the caller.
    for (int reads = 0; handle && reads < 64 && received_.Slot_Awaiting_Reply() == slot; ++reads) {
      std::memset(report, 0, sizeof report);
      const int n = hid_read_timeout(handle, report, sizeof report, 0);
      if (n <= 0) break;
      received_.Store_Report(slot, report, n);
    }
  }

  // Opens the `position`-th matching device (counting from 0), or the first whose
  // serial number equals `serial` when it is given.
  int32_t Open(int32_t slot, int position, const char* serial) {
    Close(slot);
    hid_device_info* list = hid_enumerate(0, 0);
    hid_device* handle = nullptr;
    int k = 0;
    for (hid_device_info* d = list; d; d = d->next) {
      const bool chosen =
          serial ? Narrow(d->serial_number) == serial : (Is_Our_Device(*d) && k++ == position);
      if (!chosen) continue;
      handle = hid_open_path(d->path);
      if (handle) hid_set_nonblocking(handle, 1);
      break;
    }
    hid_free_enumeration(list);
    if (!handle) return Result_Fail;
    {
      std::unique_lock<std::mutex> lock = devices_.Enter();
      devices_.Handles[slot] = handle;
    }
    devices_.Changed.notify_all();
    Set_Link_Kind(slot, Link_USB);
    return Result_OK;
  }

  int32_t Close(int32_t slot) {
    {
      std::unique_lock<std::mutex> lock = devices_.Enter();
      if (hid_device* handle = std::exchange(devices_.Handles[slot], nullptr)) hid_close(handle);
    }
    {
      std::lock_guard<std::mutex> lock(received_.Receive_Lock);
      received_.Trust_Anew(slot);
    }
    Set_Link_Kind(slot, Link_None);
    return Result_OK;
  }

  int32_t Push_Word(int32_t slot, uint16_t channel) {
    if (!Valid_Slot(slot) || channel >= Push_Words) return 0;
    std::lock_guard<std::mutex> lock(received_.Receive_Lock);
    return received_.Push_Table[slot][channel];
  }

  void Set_Poll_Period(int32_t milliseconds) {
    devices_.Poll_Period.store(milliseconds);  // a negative period is used as 0
    devices_.Wake();                           // a reader sleeping out a long period takes the new one now
  }

 private:
  USB_Devices devices_;
  Receive_State received_;
  std::unique_ptr<TUSBThread> USB_Thread;
};

USB_Link& USB() { return Backend<USB_Link>(Link_USB); }

}  // namespace

void Build_USB_Out_Report(uint16_t command, uint16_t index, int32_t value,
                          uint8_t (&report)[USB_Out_Report_Size]) {
  const uint32_t v = static_cast<uint32_t>(value);
  report[0] = Report_Request;
  report[1] = static_cast<uint8_t>(command);
  report[2] = static_cast<uint8_t>(command >> 8);
  report[3] = static_cast<uint8_t>(index);
  report[4] = static_cast<uint8_t>(index >> 8);
  for (int i = 0; i < 4; ++i) report[5 + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::unique_ptr<Link_Backend> Make_USB_Link() { return std::make_unique<USB_Link>(); }

}  // namespace jq

using namespace jq;

JQ_EXPORT int32_t JQ_CALL JQ_M_Open_USB(int32_t slot) {
  return Link_Export(slot, [&] { return USB().Open(slot, slot, nullptr); });
}
JQ_EXPORT int32_t JQ_CALL JQ_Open_USB(void) { return JQ_M_Open_USB(0); }

JQ_EXPORT int32_t JQ_CALL JQ_M_Open_USB_SN(int32_t slot, const char* serial_number) {
  if (!serial_number || !*serial_number) return Result_Fail;
  return Link_Export(slot, [&] { return USB().Open(slot, 0, serial_number); });
}

JQ_EXPORT int32_t JQ_CALL JQ_M_Close_USB(int32_t slot) {
  return Link_Export(slot, [&] { return USB().Close(slot); });
}
JQ_EXPORT int32_t JQ_CALL JQ_Close_USB(void) { return JQ_M_Close_USB(0); }

// Push words are read without Command_Lock: a caller polling them must not wait
// behind a command exchange.
JQ_EXPORT int32_t JQ_CALL JQ_M_Get_Push_Data(int32_t slot, uint16_t channel, int32_t* value) {
  return Guard([&]() -> int32_t {
    Put(value, 0);
    const std::shared_ptr<Link_Backend> usb = Backend_Of(Link_USB);
    if (!usb || !Library_Initialised()) return Result_Fail;
    Put(value, static_cast<USB_Link&>(*usb).Push_Word(slot, channel));
    return Result_OK;
  });
}
JQ_EXPORT int32_t JQ_CALL JQ_Get_Push_Data(uint16_t channel, int32_t* value) {
  return JQ_M_Get_Push_Data(0, channel, value);
}

JQ_EXPORT int32_t JQ_CALL JQ_Set_Thread_Timeout(int32_t milliseconds) {
  return Guard([&]() -> int32_t {
    const std::shared_ptr<Link_Backend> usb = Backend_Of(Link_USB);
    if (!usb || !Library_Initialised()) return Result_Fail;
    static_cast<USB_Link&>(*usb).Set_Poll_Period(milliseconds);
    return Result_OK;
  });
}
