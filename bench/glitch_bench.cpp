// What one glitch costs: a controller leaves one request unanswered (or
// answers it just after the reply time-out), and the next 20 commands are
// timed one by one beside the same commands on a healthy link, on the serial
// link (pty), the network link (loopback TCP) and USB (the simulated HID
// device), for a controller that echoes the request's index and for one that
// echoes 0. The commands poll axis positions round the axes, as a host does;
// in the "acks" rows they are relative moves of one axis back and forth, which
// the controller acknowledges with the same bytes every time, after one poll
// left unanswered.
// Prints per case the healthy median, the median and the slowest of the 20
// after the glitch, each as a multiple of the healthy median, the slowest
// beside the same command after an idle pause as long as the glitch (and
// whether each stayed within twice that healthy time), and the 20 commands'
// total beyond 20 healthy ones. A "late" glitch's reply holds the controller's later replies
// back by its 30 ms, which no library can win back.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "include/JQ_API.h"
#include "tests/sim/sim.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t Slot = 0;
constexpr uint16_t Position_Code = 120;  // JQ_M_Get_Axis_Software_P_Now
constexpr uint16_t Move_Rel_Code = 115;  // JQ_M_Set_Axis_Position_P_Target_Rel
constexpr uint16_t Axes = 4;
constexpr int Commands = 20;
constexpr int Healthy_Rounds = 200;

enum class Which { Serial, Network, USB };

const char* Name(Which w) { return w == Which::Serial ? "serial" : w == Which::Network ? "network" : "usb"; }
int Reply_Timeout_ms(Which w) { return w == Which::Network ? 1000 : 500; }

struct Link {
  jqsim::Controller sim;
  std::unique_ptr<jqsim::PtyPort> pty;
  std::unique_ptr<jqsim::TcpListener> listener;
};

bool Open(Which w, Link& link) {
  switch (w) {
    case Which::Serial:
      link.pty = std::make_unique<jqsim::PtyPort>(link.sim);
      return JQ_M_Open_UART(Slot, link.pty->slave_path().c_str()) == 0;
    case Which::Network:
      link.listener = std::make_unique<jqsim::TcpListener>(link.sim);
      return JQ_M_Open_Net(Slot, 127, 0, 0, 1, link.listener->port()) == 0;
    case Which::USB:
      jqsim::AttachHid(jqsim::HidDeviceInfo{}, link.sim);
      return JQ_M_Open_USB(Slot) == 0;
  }
  return false;
}

double Poll_us(uint16_t axis, int& failures) {
  int32_t value = 0;
  const auto start = Clock::now();
  failures += JQ_M_Get_Axis_Software_P_Now(Slot, axis, &value) != 0;
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// What the host sends: polls round the axes, or relative moves of axis 1
// that the controller acknowledges alike.
enum class Work { Polls, Identical_Acks };

double Command_us(Work work, int i, int& failures) {
  if (work == Work::Polls) return Poll_us(static_cast<uint16_t>((2 + i) % Axes), failures);
  const auto start = Clock::now();
  failures += JQ_M_Set_Axis_Position_P_Target_Rel(Slot, 1, i % 2 ? -10 : 10) != 0;
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One glitch on a freshly opened, warmed-up link.
struct Trial {
  bool opened = false;
  double healthy_us = 0;
  std::vector<double> idle;   // the same commands after an idle pause as long as the glitch
  std::vector<double> after;  // the next commands after the glitch, in order
  int failures = 0;           // of the next commands
};

Trial Run(Which w, int echo, jqsim::FaultKind glitch, Work work) {
  Trial t;
  JQ_Init();
  Link link;
  link.sim.SetIndexEcho(echo);
  if (work == Work::Identical_Acks) link.sim.SetValue(Move_Rel_Code, 1, 0);
  t.opened = Open(w, link);
  if (!t.opened) {
    JQ_DeInit();
    return t;
  }
  int failures = 0;
  // A host's first look at its axes: the controller shows its index echo.
  for (uint16_t axis = 0; axis < Axes; ++axis) Poll_us(axis, failures);
  std::vector<double> healthy;
  for (int i = 0; i < Healthy_Rounds; ++i) healthy.push_back(Command_us(work, i, failures));
  t.healthy_us = Median(healthy);
  // The healthy peer: the same link left idle as long as the glitch takes,
  // then the same commands (a first exchange after an idle second pays for
  // waking both threads, glitch or not).
  std::this_thread::sleep_for(std::chrono::milliseconds(Reply_Timeout_ms(w)));
  for (int i = 0; i < Commands; ++i) t.idle.push_back(Command_us(work, i, failures));
  // The glitch: one request of axis 1 unanswered, or answered just too late.
  link.sim.SetFault({glitch, Reply_Timeout_ms(w) + 30, 1, Position_Code});
  Poll_us(1, failures);
  failures = 0;
  for (int i = 0; i < Commands; ++i) t.after.push_back(Command_us(work, i, failures));
  t.failures = failures;
  JQ_DeInit();
  link.sim.WaitQuiet(std::chrono::seconds(5));
  jqsim::DetachAllHid();
  return t;
}

// Each case runs Trials times; the n-th command after the glitch counts with
// its fastest time over the trials, so that a wait the library makes shows in
// every trial while a scheduling hiccup of this busy machine shows in one.
void Measure(Which w, int echo, jqsim::FaultKind glitch, Work work) {
  constexpr int Trials = 5;
  std::vector<double> healthy, fastest(Commands, 1e300), idle(Commands, 1e300), total(Trials, 0);
  double raw_slowest = 0;
  int failures = 0;
  for (int k = 0; k < Trials; ++k) {
    const Trial t = Run(w, echo, glitch, work);
    if (!t.opened) {
      std::printf("%-8s cannot open\n", Name(w));
      return;
    }
    healthy.push_back(t.healthy_us);
    failures += t.failures;
    for (int i = 0; i < Commands; ++i) {
      fastest[static_cast<size_t>(i)] =
          std::min(fastest[static_cast<size_t>(i)], t.after[static_cast<size_t>(i)]);
      idle[static_cast<size_t>(i)] = std::min(idle[static_cast<size_t>(i)], t.idle[static_cast<size_t>(i)]);
      raw_slowest = std::max(raw_slowest, t.after[static_cast<size_t>(i)]);
      total[static_cast<size_t>(k)] += t.after[static_cast<size_t>(i)];
    }
  }
  const double healthy_us = Median(healthy);
  const double slowest = *std::max_element(fastest.begin(), fastest.end()) / healthy_us;
  // Each command beside the same command after an idle pause.
  double beside_idle = 0;
  for (int i = 0; i < Commands; ++i)
    beside_idle = std::max(beside_idle, fastest[static_cast<size_t>(i)] / idle[static_cast<size_t>(i)]);
  if (std::getenv("JQ_GLITCH_CALLS"))
    for (int i = 0; i < Commands; ++i)
      std::printf("  %.1f us (after an idle pause %.1f us)\n", fastest[static_cast<size_t>(i)],
                  idle[static_cast<size_t>(i)]);
  std::printf(
      "%-8s echo %-5s %-6s healthy %6.1f us | next %d: median %5.2fx slowest %9.2fx, beside idle %9.2fx "
      "(each within 2x: %-3s; slowest of any trial %9.2fx) | cost %7.1f ms | failed %d of %d\n",
      Name(w), echo < 0 ? "index" : "0",
      work == Work::Identical_Acks          ? "acks"
      : glitch == jqsim::FaultKind::Silence ? "lost"
                                            : "late",
      healthy_us, Commands, Median(fastest) / healthy_us, slowest, beside_idle,
      beside_idle <= 2 ? "yes" : "no", raw_slowest / healthy_us,
      (Median(total) - Commands * healthy_us) / 1000.0, failures, Commands * Trials);
}

}  // namespace

int main() {
  // JQ_GLITCH_ROWS=acks (or polls) runs only those rows.
  const char* rows = std::getenv("JQ_GLITCH_ROWS");
  const std::string only = rows ? rows : "";
  if (only != "acks")
    for (jqsim::FaultKind glitch : {jqsim::FaultKind::Silence, jqsim::FaultKind::Delay})
      for (Which w : {Which::Serial, Which::Network, Which::USB})
        for (int echo : {-1, 0}) Measure(w, echo, glitch, Work::Polls);
  if (only != "polls")
    for (Which w : {Which::Serial, Which::Network, Which::USB})
      for (int echo : {-1, 0}) Measure(w, echo, jqsim::FaultKind::Silence, Work::Identical_Acks);
  return 0;
}
