// Controller simulator: one protocol engine (Controller) and the front ends that
// put it on a link: a simulated hidapi backend (HID devices), a pty and a loopback
// TCP listener. Tests use it as the device and its request log as the oracle.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace jqsim {

// One request as the controller received it.
struct LoggedRequest {
  std::string device;  // name of the front end that carried it ("usb:<path>", "pty:<path>", "tcp:<port>")
  uint16_t code = 0;
  uint16_t index = 0;
  int32_t value = 0;
  uint64_t received_us = 0;  // monotonic microseconds when the request arrived
  uint64_t replied_us = 0;   // when the reply left (0: no reply was sent)
  bool unknown = false;      // the code is not one of the device API's command codes
  uint64_t seq = 0;          // running number of the request (1, 2, ...) in this controller
};

// Monotonic microseconds, the clock of LoggedRequest.
uint64_t MonotonicUs();

// The engine's answer to one request.
struct Reply {
  uint8_t status = 0;
  uint16_t command = 0;  // command echo
  uint16_t index = 0;    // index echo
  int32_t value = 0;
};

enum class FaultKind {
  None,
  Silence,        // no reply at all
  Delay,          // late: reply after `delay_ms` (a USB front end holds the report back;
                  // pty/TCP wait, so later requests are answered after it, in order)
  WrongEcho,      // command echo + 1
  BadChecksum,    // frames only: checksum byte off by one
  BadMarker,      // frames: head or tail damaged; USB: report id 5 instead of 2
  Short,          // frames: 13 bytes; USB: report cut after byte 9
  Long,           // frames: 15 bytes (one extra byte after the tail)
  Unplugged,      // hang-up. USB: hid_read returns -1 and hid_write -1; pty/TCP: the link
                  // closes without a reply
  Duplicate,      // frames: the reply twice, the copy `delay_ms` after the first
  CopyWithNext,   // frames: the reply, and a copy of it `delay_ms` later at the earliest that
                  // waits for the next request: it leaves in one write just ahead of that
                  // request's reply, so a reader meets the two back to back however late
                  // either side runs
  Trickle,        // frames: the reply one byte at a time, `delay_ms` between bytes
  CloseMidFrame,  // frames: the first 7 bytes of the reply, then the link closes
  Reset,          // TCP: the connection is reset (RST) instead of answered; pty: as Unplugged
  Hold,           // the reply waits until the test calls ReleaseHeld (USB holds the report
                  // back; pty/TCP wait, so later requests are answered after it, in order)
  HoldForNext,    // the reply waits for the next reply the controller sends and leaves just
                  // ahead of it (frames: in one write), on whatever link of the controller
                  // carries that one: a device's late bytes outlive the host's close and
                  // reopen of its port. The request counts as replied when it is held.
  HoldPastNext,   // the reply waits for the next reply the controller sends and leaves
                  // `delay_ms` after it (frames: 0 puts both in one write): a busy
                  // controller answering out of order. Counts as replied when held.
};

struct Fault {
  FaultKind kind = FaultKind::None;
  int delay_ms = 0;
  int count = -1;      // how many requests it affects; -1 = until cleared
  int only_code = -1;  // affect only this command code; -1 = every code
};
// SetFault keeps one fault per only_code value (a later SetFault with the same
// only_code replaces the earlier one); a request takes the fault for its own code
// first, else the one for every code. Each affected request uses up one count.
// FaultKind::None in SetFault removes the fault of that only_code.

// Protocol engine of one controller: answers every command of the device API with
// the right reply layout, keeps setter -> getter state and a small motion model.
class Controller {
 public:
  Controller();
  ~Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Handles one request and logs it (replied_us = now). Thread-safe. Faults are
  // not consumed: Handle is the engine alone, as a test calls it directly.
  Reply Handle(uint16_t code, uint16_t index, int32_t value, const std::string& device);

  // For front ends: handles and logs one request (replied_us left 0) and takes the
  // active fault for it (ActiveFault); the front end applies the fault to the way it
  // delivers the reply and calls MarkReplied(seq) when the reply has left.
  struct Exchange {
    Reply reply;
    Fault fault;  // kind None when no fault applies
    uint64_t seq = 0;
  };
  Exchange Process(uint16_t code, uint16_t index, int32_t value, const std::string& device);
  void MarkReplied(uint64_t seq);
  // Takes (uses up one count of) the fault that applies to `code`; kind None if none.
  Fault ActiveFault(uint16_t code);
  // True while a FaultKind::Unplugged fault for every code (only_code -1) is active.
  bool Unplugged() const;
  int PushPeriodMs() const;
  void PushWords(int32_t& w0, int32_t& w1) const;

  // --- synchronisation with the test ---
  // Lets every reply held by a FaultKind::Hold fault go (replies held later wait
  // for the next call).
  void ReleaseHeld();
  // A HoldForNext fault's reply, kept by the front end that took the request;
  // the front end that sends the controller's next reply takes every kept one
  // (oldest first) and sends them ahead of it.
  void KeepAhead(std::vector<uint8_t> reply);
  std::vector<std::vector<uint8_t>> TakeAhead();
  // A HoldPastNext fault's reply and its delay, sent behind the controller's next reply.
  struct Behind {
    std::vector<uint8_t> reply;
    int delay_ms = 0;
  };
  void KeepBehind(Behind reply);
  std::vector<Behind> TakeBehind();
  // True while the reply to request `seq` is held.
  bool Held(uint64_t seq) const;
  // Waits up to `slice` for the reply to request `seq` to be let go; true once it is.
  bool WaitReleased(uint64_t seq, std::chrono::milliseconds slice) const;
  // Blocks until `done(Log())` holds, checked whenever a request arrives or a
  // reply leaves; false when `timeout` passed first.
  bool WaitForLog(const std::function<bool(const std::vector<LoggedRequest>&)>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Blocks until the log holds at least `n` requests.
  bool WaitForRequests(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Byte-stream front ends (pty, TCP) register each link they serve, with the
  // flag they hold while answering what they read, so that WaitQuiet can tell
  // when every byte sent to the controller has been answered.
  struct StreamWatch {
    int fd = -1;
    std::atomic<bool> busy{false};
  };
  void Watch(StreamWatch* watch);
  void Unwatch(StreamWatch* watch);
  // Blocks until no served link has unread input or a reply under way (a held
  // reply keeps its link busy); false when `timeout` passed first.
  bool WaitQuiet(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // The motion model and the log's times follow a clock the test moves
  // (AdvanceClock) instead of the monotonic clock, from the moment this is called.
  void UseManualClock();
  void AdvanceClock(std::chrono::microseconds by);

  // --- state the tests set up ---
  void SetAxisCount(int n);  // command 100 (default 4)
  // Forces the reply value of `code` at `index` (overrides the model).
  // The override stays until ClearValue/ClearValues, or until a setter command
  // writes the same getter state (e.g. 122 clears an override of 120 for that axis).
  void SetValue(uint16_t code, uint16_t index, int32_t value);
  void ClearValue(uint16_t code, uint16_t index);
  void ClearValues();
  // Forces a device status for `code` (any index); 0 removes it.
  void SetStatus(uint16_t code, uint8_t status);
  // Makes every reply carry `index` as its index echo, as a controller that does
  // not echo the request's index; -1 (the default) echoes the request's index.
  void SetIndexEcho(int index);
  // How long the byte-stream front ends (pty, TCP) take to answer each request,
  // as a real controller does (1-5 ms); 0 (the default) answers at once. A
  // Duplicate fault's copy follows its reply by the fault's own delay.
  void SetReplyDelay(std::chrono::microseconds delay);
  std::chrono::microseconds ReplyDelay() const;
  void SetFault(const Fault& fault);
  void ClearFaults();
  // Push words the USB front end sends in push reports (report id 3).
  void SetPushWords(int32_t w0, int32_t w1);
  void SetPushPeriodMs(int period_ms);  // 0 = no push reports (default)

  // --- the oracle ---
  // The newest requests, at most LogLimit of them (older ones are dropped, so a
  // long-running simulator keeps a bounded log).
  std::vector<LoggedRequest> Log() const;
  // The requests numbered after `after` (LoggedRequest::seq) that the log
  // still holds, oldest first; `missed`, when given, receives how many of
  // those after it the log dropped before they were asked for.
  std::vector<LoggedRequest> LogAfter(uint64_t after, uint64_t* missed = nullptr) const;
  // Every request received so far, whether the log still holds it or not.
  uint64_t RequestCount() const;
  void ClearLog();
  static constexpr size_t Default_Log_Limit = 10000;
  void SetLogLimit(size_t entries);

  // Reads the model's view (for tests of the motion model).
  int32_t Position(uint16_t axis) const;
  bool Running(uint16_t axis) const;
  // Motion model settings: speed of position moves when 112 set none or <= 0
  // (default 10000 steps/s) and the duration of a homing run (default 200 ms).
  void SetDefaultSpeed(int32_t steps_per_s);
  void SetHomingMs(int ms);

  // Mode numbers (command 105, status bits 5-6).
  static constexpr int kModePosition = 0;       // 107 value 0 (default)
  static constexpr int kModeVelocity = 1;       // 106, or a velocity target (109)
  static constexpr int kModeHome = 2;           // 124
  static constexpr int kModePositionClose = 3;  // 107 value 1

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// ---------- simulated hidapi backend ----------
// A test links the library variant `JQ_API_sim`, whose hid_* functions are these.
struct HidDeviceInfo {
  std::string path = "sim-hid-0";
  std::wstring manufacturer = L"Pelund Tech";
  std::wstring product = L"JQ-Motion";
  std::wstring serial = L"0001";
  uint16_t vendor_id = 0x0483;
  uint16_t product_id = 0x5750;
};

// Registers a device in enumeration order (appended). The controller must outlive it.
void AttachHid(const HidDeviceInfo& info, Controller& controller);
// Removes the device; an open handle then behaves as unplugged (reads fail).
void DetachHid(const std::string& path);
void DetachAllHid();
// Counters for tests: how many handles are open now; hid_init/hid_exit balance.
int OpenHidHandles();
// Byte-level access for tests of the report layouts: the last output report written
// to the device at `path`, and an input report queued for every open handle of it.
std::vector<uint8_t> LastHidOutputReport(const std::string& path);
// How many reads the open handles of the device at `path` were asked for.
int HidReadCount(const std::string& path);
// Waits until a read of the device at `path` sleeps waiting for its input, as a
// reader blocked in the device's read would; false after `timeout`.
bool WaitForHidReadAsleep(const std::string& path, std::chrono::milliseconds timeout);
void InjectHidInputReport(const std::string& path, const std::vector<uint8_t>& report);
int HidInitCount();

// ---------- pty front end ----------
class PtyPort {
 public:
  // Creates a pty pair; the controller answers frames written to slave_path().
  // pace_115200: add 86.8 us per byte as the wire would.
  explicit PtyPort(Controller& controller, bool pace_115200 = false);
  ~PtyPort();
  const std::string& slave_path() const;
  // False once a FaultKind::Unplugged fault closed the pty (the slave then reads EOF/EIO).
  bool open() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// ---------- loopback TCP front end ----------
class TcpListener {
 public:
  // Listens on 127.0.0.1 with an ephemeral port (0) or the given one. With
  // `nagle`, replies go out as a controller's stack with Nagle's algorithm
  // sends them: a small write waits while an earlier one is not yet
  // acknowledged.
  explicit TcpListener(Controller& controller, uint16_t port = 0, bool nagle = false);
  ~TcpListener();
  uint16_t port() const;
  void DropConnections();   // closes every accepted connection (and joins their threads)
  int Connections() const;  // connections being served now

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// ---------- HID socket front end ----------
// Offers the simulated HID devices of this process to another process: a
// program started with libjqsim_hid_client.so preloaded and JQSIM_HID_SOCKET
// naming `socket_path` finds and opens them through its hid_* calls. Each open
// handle there is one connection here, served with the hid_* calls of this
// process (so faults and the request log work as for a test's own devices).
class HidSocket {
 public:
  // Listens at `socket_path` (a new file; removed again by the destructor).
  explicit HidSocket(const std::string& socket_path);
  ~HidSocket();
  int Connections() const;  // open handles being served now

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Frame helpers shared by the pty and TCP front ends (and useful to tests).
std::vector<uint8_t> EncodeRequestFrame(uint16_t code, uint16_t index, int32_t value);
std::vector<uint8_t> EncodeReplyFrame(const Reply& reply);
// The reply frame as a front end sends it under `fault` (WrongEcho, BadChecksum,
// BadMarker, Short, Long change it; other kinds give the plain frame).
std::vector<uint8_t> EncodeReplyFrame(const Reply& reply, const Fault& fault);
// Decodes a 14-byte reply frame; nullopt unless markers, length and checksum are right.
std::optional<Reply> DecodeReplyFrame(const std::vector<uint8_t>& frame);

}  // namespace jqsim
