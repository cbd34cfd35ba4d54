// The device library under load, in one run:
//  - callers on TCP slots through the library, next to the same exchanges over
//    plain sockets (each with the link's zero-wait look at the socket before
//    its request) taken in turn through four lock peers: the library's own
//    lock class (whose waiters' futex calls and hand-overs are counted),
//    `std::mutex`, and a lock in arrival order (a ticket lock that spins 256
//    pauses between yields; its yields and hand-overs are counted), and the
//    simpler shape the library's lock could take instead (bench/barging_lock.h:
//    a barging futex lock whose release hands over to every waiter past the
//    bound, its futex calls and hand-overs counted). Cases:
//    (a) 2, 4 and 8 callers on quiet cores, (b) the same with a CPU-bound loop
//    on every core the callers use, (c) 8 callers on 2 cores with a CPU-bound
//    loop on each. Every slot has a peer of its own (its own listener,
//    connection and answering thread), like eight controllers, placed with its
//    caller on one core (slot k on the k-th core of the case, round the set).
//    Each side runs for a fixed window; printed per side: calls/s over
//    std::mutex's and over one caller's, the p99 and worst wait in ms (a
//    call's time less the median of one caller's alone), each caller's share
//    of the calls (lowest and highest, in % of a fair share), and per call the
//    callers' own processor time, the threads' voluntary switches, futex
//    calls, yields and hand-overs. For the library's lock class and
//    std::mutex, the holds (the exchange under the lock) that the scheduler
//    stretched past 1 ms: a waiter waits through every such hold before it.
//    Goals: the library >= 0.9 x std::mutex in every case; its worst wait at
//    most the bound plus the holds of the callers before it, and below the
//    mutex's under load: judged on the library's lock class over the plain
//    exchanges, where each hold is timed, so that each wait is set against
//    the holds that actually stood before it. Printed beside it, the same
//    once a turn the lock handed over counts from its hand-over: a waiter
//    handed the lock may wait for the system to run it, which no lock
//    decides, and which the first figure counts;
//  - a silent neighbour: one slot whose controller never answers (its caller
//    holds the lock a full time-out at each call) beside three healthy ones;
//    goal: every healthy call waits at most one time-out plus the bound;
//    printed beside it, the silent slot's own call through the library alone;
//  - USB back-to-back commands against a simulated device that answers after 1 ms,
//    at poll periods 5, 1 and 0 in alternating rounds: time over the device's own
//    reply time, the median of the rounds (goal at period 0: 0.3 ms);
//  - the USB reader with no device open: wake-ups and CPU time while idle (goal: none);
//  - the library's own cost per call on a slot without a link.
// JQ_LOAD_CASES picks the load cases by letter (a, b, c, and s for the silent
// neighbour; all by default), so that each can run on the cores it needs.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "include/JQ_API.h"
#include "bench/barging_lock.h"
#include "bench/plain_client.h"
#include "bench/rounds.h"
#include "device_api/command.h"
#include "device_api/frames.h"
#include "device_api/ticket_lock.h"
#include "tests/sim/sim.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * p))];
}

double Median(std::vector<double> v) { return Percentile(std::move(v), 0.5); }

// Times the threads of this process (callers and the simulator's peers) gave
// up their core of their own accord.
long Process_Sleeps() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_nvcsw;
}

std::string Load_Average() {
  std::ifstream in("/proc/loadavg");
  std::string one;
  in >> one;
  return one.empty() ? "?" : one;
}

// The processors this process may use (its affinity set, e.g. under taskset).
std::vector<int> Usable_Processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (::sched_getaffinity(0, sizeof set, &set) == 0)
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

void Pin_To(int cpu) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  ::sched_setaffinity(0, sizeof one, &one);
}

// ---------------- callers on TCP slots under load ----------------

// A lock in arrival order, as the strict-turn peer: each waiter spins about
// 256 pauses between yields. Counts its yields and the calls that waited for
// a hand-over.
class Fifo_Lock {
 public:
  void lock() {
    const uint64_t ticket = next_.fetch_add(1);
    if (serving_.load(std::memory_order_acquire) == ticket) return;
    handovers.fetch_add(1, std::memory_order_relaxed);
    for (;;) {
      for (int i = 0; i < 256; ++i) {
        if (serving_.load(std::memory_order_acquire) == ticket) return;
        rtl::SpinPause();
      }
      yields.fetch_add(1, std::memory_order_relaxed);
      std::this_thread::yield();
    }
  }
  void unlock() { serving_.fetch_add(1, std::memory_order_release); }
  std::atomic<uint64_t> yields{0}, handovers{0};

 private:
  std::atomic<uint64_t> next_{0}, serving_{0};
};

// CPU-bound loops, one pinned to each given core, while the object lives.
class Busy_Loops {
 public:
  explicit Busy_Loops(const std::vector<int>& cpus) {
    for (int cpu : cpus)
      loops_.emplace_back([this, cpu] {
        Pin_To(cpu);
        uint64_t x = 1;
        while (!stop_.load(std::memory_order_relaxed)) x = x * 6364136223846793005ull + 1;
        sink_ += x;
      });
  }
  ~Busy_Loops() {
    stop_ = true;
    for (auto& t : loops_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> sink_{0};
  std::vector<std::thread> loops_;
};

// The slots of one case: the library's TCP links and the plain sockets, each
// slot's peer on the core of its caller.
struct Case_Slots {
  std::vector<int> cpu_of_slot;
  std::vector<std::unique_ptr<jqsim::Controller>> sims;
  std::vector<std::unique_ptr<jqsim::TcpListener>> listeners;
  std::vector<int> plain;
  bool opened = true;

  Case_Slots(int slots, const std::vector<int>& cpus) {
    JQ_Init();
    // A peer's threads (its listener's, then the one serving the connection)
    // inherit the processor of the thread that starts them.
    cpu_set_t all;
    ::sched_getaffinity(0, sizeof all, &all);
    for (int slot = 0; slot < slots && opened; ++slot) {
      cpu_of_slot.push_back(cpus[static_cast<size_t>(slot) % cpus.size()]);
      Pin_To(cpu_of_slot.back());
      sims.push_back(std::make_unique<jqsim::Controller>());
      listeners.push_back(std::make_unique<jqsim::TcpListener>(*sims.back()));
      opened = JQ_M_Open_Net(slot, 127, 0, 0, 1, listeners.back()->port()) == 0;
      plain.push_back(bench::ConnectPlain(listeners.back()->port()));
      opened = opened && plain.back() >= 0;
      for (int wait = 0; opened && listeners.back()->Connections() < 2 && wait < 1000; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::sched_setaffinity(0, sizeof all, &all);
  }
  ~Case_Slots() {
    for (int fd : plain)
      if (fd >= 0) ::close(fd);
    JQ_DeInit();
  }
};

// One side's run: `threads` callers, each pinned to its slot's core, calling
// until the window ends.
struct Run_Result {
  double calls_per_s = 0;
  std::vector<double> call_us;
  std::vector<long> calls_of_caller;
  long calls = 0;
  long sleeps = 0;
  int failures = 0;
  double cpu_us = 0;  // the callers' own processor time
};

double Thread_Cpu_us() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

constexpr auto Window = std::chrono::milliseconds(250);

Run_Result Run_Window(int threads, const std::vector<int>& cpu_of_slot, const std::function<bool(int)>& call,
                      Clock::duration window = Window) {
  Run_Result r;
  std::vector<std::vector<double>> per_thread(threads);
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::vector<double> cpu_us(static_cast<size_t>(threads), 0);
  const long sleeps = Process_Sleeps();
  const auto start = Clock::now();
  std::vector<std::thread> workers;
  for (int slot = 0; slot < threads; ++slot)
    workers.emplace_back([&, slot] {
      Pin_To(cpu_of_slot[static_cast<size_t>(slot)]);
      per_thread[slot].reserve(1 << 15);
      const double cpu = Thread_Cpu_us();
      while (!stop.load(std::memory_order_relaxed)) {
        const auto t = Clock::now();
        if (!call(slot)) ++failures;
        per_thread[slot].push_back(Micros(Clock::now() - t));
      }
      cpu_us[static_cast<size_t>(slot)] = Thread_Cpu_us() - cpu;
    });
  std::this_thread::sleep_for(window);
  stop = true;
  for (auto& w : workers) w.join();
  const double seconds = Micros(Clock::now() - start) / 1e6;
  r.sleeps = Process_Sleeps() - sleeps;
  for (auto& v : per_thread) {
    r.calls_of_caller.push_back(static_cast<long>(v.size()));
    r.calls += static_cast<long>(v.size());
    r.call_us.insert(r.call_us.end(), v.begin(), v.end());
  }
  r.calls_per_s = static_cast<double>(r.calls) / seconds;
  for (double us : cpu_us) r.cpu_us += us;
  r.failures = failures.load();
  return r;
}

// One caller's turn on a lock side, in microseconds from a common start.
struct Turn {
  double asked_us = 0, got_us = 0, released_us = 0;
  // When a release handed it the lock while it waited (the library's lock
  // class tells), else -1.
  double handed_us = -1;
};

// When the lock became the turn's own: at its hand-over, where it was handed
// the lock, whether the system ran it at once or not; else when it took it.
double Owned_From(const Turn& t) { return t.handed_us >= 0 ? t.handed_us : t.got_us; }

// The wait of one turn beyond what the bound allows it: the bound, plus the
// holds of the others that may go before it once it has waited the bound (one
// each: the hold under way then, or the next, of each other caller).
// The lock stood free or in hand-over from the last release before the turn
// to its start for `idle_ms`: a wake-up's time, on a busy core.
// `until_hand_over_ms`, the worst of the same once a turn handed the lock
// counts from its hand-over, its own and those before it, as a holder's time
// counts while the system keeps it from running: what the lock itself let
// pass, without the system's wake-up of waiters it had handed the lock.
struct Wait_Excess {
  double excess_ms = -1e9, wait_ms = 0, allowance_ms = 0, idle_ms = 0;
  double until_hand_over_ms = -1e9;
};

Wait_Excess Worst_Excess(const std::vector<std::vector<Turn>>& turns) {
  const double bound_us = std::chrono::duration<double, std::micro>(jq::Ticket_Lock::Bound).count();
  Wait_Excess worst;
  double until_hand_over_ms = -1e9;
  for (size_t c = 0; c < turns.size(); ++c)
    for (const Turn& t : turns[c]) {
      const double wait_us = t.got_us - t.asked_us;
      if (wait_us <= bound_us) continue;
      const double marked_us = t.asked_us + bound_us;
      const double owned_us = Owned_From(t);
      double allowance_us = bound_us, last_release_us = t.asked_us, owned_allowance_us = bound_us;
      for (size_t d = 0; d < turns.size(); ++d) {
        if (d == c) continue;
        const std::vector<Turn>& other = turns[d];
        const auto after = std::partition_point(other.begin(), other.end(),
                                                [&](const Turn& o) { return o.released_us <= t.got_us; });
        if (after != other.begin())
          last_release_us = std::max(last_release_us, std::prev(after)->released_us);
        const auto first = std::partition_point(other.begin(), other.end(),
                                                [&](const Turn& o) { return o.released_us <= marked_us; });
        if (first != other.end() && first->got_us < t.got_us)
          allowance_us += first->released_us - first->got_us;
        if (first != other.end() && Owned_From(*first) < owned_us)
          owned_allowance_us += first->released_us - Owned_From(*first);
      }
      until_hand_over_ms = std::max(until_hand_over_ms, (owned_us - t.asked_us - owned_allowance_us) / 1000);
      const double excess_ms = (wait_us - allowance_us) / 1000;
      if (excess_ms > worst.excess_ms)
        worst = {excess_ms, wait_us / 1000, allowance_us / 1000, (t.got_us - last_release_us) / 1000};
    }
  worst.until_hand_over_ms = until_hand_over_ms;
  return worst;
}

// Per side, over the rounds of a case.
struct Side_Figures {
  std::string name;
  std::vector<double> rates, p99_ms, lowest_share, highest_share, cpu_us_per_call, sleeps_per_call,
      futex_per_call, yields_per_call, handovers_per_call;
  // Holds the scheduler stretched past 1 ms, per window: how many, and their time.
  std::vector<double> stalled_holds, stalled_hold_ms;
  double longest_hold_ms = 0;
  double worst_ms = 0;
  double worst_wait_ms = 0;  // from asking for the lock to taking it
  Wait_Excess excess;
  int failures = 0;
  bool counts_futex = false, counts_yields = false, counts_handovers = false;
};

struct Case_Figures {
  std::string name;
  int threads = 0;
  double library_over_mutex = 0, library_worst = 0, wait_goal_ms = 0;
  // The library's lock class and the barging peer over the same plain exchanges.
  double lock_over_mutex = 0, barging_over_mutex = 0;
  // Waits for the lock itself, over the same exchanges: the worst, and the
  // worst beyond its allowance (Worst_Excess; at most 0 meets the goal).
  double lock_wait = 0, mutex_wait = 0, lock_excess = 0, mutex_excess = 0, fifo_excess = 0,
         barging_excess = 0;
  // The library's lock's worst beyond its allowance up to the hand-over
  // (Wait_Excess::until_hand_over_ms): the lock's own part of lock_excess.
  double lock_until_hand_over = 0;
  // Its hand-overs whose waiter slept on to its time-out: where there were
  // none, what lock_until_hand_over leaves out is the system's wake-up.
  uint64_t lock_overslept = 0;
  bool loaded = false;
};
std::vector<Case_Figures> g_cases;

void Run_Case(const std::string& name, int threads, const std::vector<int>& cpus, bool busy) {
  Case_Slots slots(threads, cpus);
  if (!slots.opened) {
    std::printf("%s: cannot open the TCP slots\n", name.c_str());
    return;
  }
  std::unique_ptr<Busy_Loops> loops;
  if (busy) {
    std::vector<int> used(slots.cpu_of_slot);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    loops = std::make_unique<Busy_Loops>(used);
  }
  const jq::TRequest_Frame frame = jq::Build_Request_Frame(jq::TCommand_Request{});
  jq::Ticket_Lock own_lock;
  std::mutex mutex;
  Fifo_Lock fifo;
  bench::Barging_Lock barging;
  // The same work as the link's: a zero-wait look at the socket before each
  // request (its connected test, which drops a reply that came in between).
  const auto plain = [&](int slot) {
    return bench::PlainExchange(slots.plain[static_cast<size_t>(slot)], frame, true);
  };
  const auto library = [](int slot) { return JQ_M_Check(slot) == 0; };

  struct Side {
    Side_Figures figures;
    std::function<bool(int)> call;
    std::function<void(Side_Figures&, long)> count;  // reads the side's counters over a run
    bool alone_is_library = false;
    bool times_holds = false;
  };
  // Each caller's turns in the current window, on its own slot's list.
  std::vector<std::vector<Turn>> turns(static_cast<size_t>(threads));
  const Clock::time_point epoch = Clock::now();
  for (std::vector<Turn>& of_caller : turns) of_caller.reserve(1 << 15);
  const auto held = [&](int slot, auto& lock) {
    Turn t;
    bool ok = false;
    t.asked_us = Micros(Clock::now() - epoch);
    {
      std::lock_guard turn(lock);
      t.got_us = Micros(Clock::now() - epoch);
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(lock)>, jq::Ticket_Lock>) {
        // A hand-over before this call asked belongs to an earlier call.
        const double handed_us = Micros(jq::Ticket_Lock::Last_Hand_Over() - epoch);
        if (handed_us >= t.asked_us) t.handed_us = handed_us;
      }
      ok = plain(slot);
      t.released_us = Micros(Clock::now() - epoch);
    }
    // Recorded after the release: a list that grew under the lock (a copy,
    // fresh pages) held the lock past the release time taken, and the time
    // the holder spent there showed as the lock's idle time before the next.
    turns[static_cast<size_t>(slot)].push_back(t);
    return ok;
  };
  uint64_t own_before_futex = 0, own_before_handovers = 0, fifo_before_yields = 0, fifo_before_handovers = 0,
           barging_before_futex = 0, barging_before_handovers = 0;
  const auto barging_futex = [&] { return barging.sleeps.load() + barging.wakes.load(); };
  const auto own_futex = [&] {
    const auto c = own_lock.Count();
    return c.sleeps + c.wakes;
  };
  std::vector<Side> sides(5);
  sides[0].figures.name = "library";
  sides[0].call = library;
  sides[0].alone_is_library = true;
  sides[1].figures.name = "library's lock";
  sides[1].figures.counts_futex = sides[1].figures.counts_handovers = true;
  sides[1].times_holds = true;
  sides[1].call = [&](int slot) { return held(slot, own_lock); };
  sides[1].count = [&](Side_Figures& f, long calls) {
    f.futex_per_call.push_back(static_cast<double>(own_futex() - own_before_futex) / calls);
    f.handovers_per_call.push_back(static_cast<double>(own_lock.Count().handovers - own_before_handovers) /
                                   calls);
  };
  sides[2].figures.name = "std::mutex";
  sides[2].times_holds = true;
  sides[2].call = [&](int slot) { return held(slot, mutex); };
  sides[3].figures.name = "FIFO lock";
  sides[3].figures.counts_yields = sides[3].figures.counts_handovers = true;
  sides[3].times_holds = true;
  sides[3].call = [&](int slot) { return held(slot, fifo); };
  sides[3].count = [&](Side_Figures& f, long calls) {
    f.yields_per_call.push_back(static_cast<double>(fifo.yields - fifo_before_yields) / calls);
    f.handovers_per_call.push_back(static_cast<double>(fifo.handovers - fifo_before_handovers) / calls);
  };
  sides[4].figures.name = "barging lock";
  sides[4].figures.counts_futex = sides[4].figures.counts_handovers = true;
  sides[4].times_holds = true;
  sides[4].call = [&](int slot) { return held(slot, barging); };
  sides[4].count = [&](Side_Figures& f, long calls) {
    f.futex_per_call.push_back(static_cast<double>(barging_futex() - barging_before_futex) / calls);
    f.handovers_per_call.push_back(static_cast<double>(barging.handovers - barging_before_handovers) / calls);
  };

  const int rounds = bench::RoundsOr(3);
  std::vector<double> alone_library, alone_plain, alone_library_rates, alone_plain_rates;
  for (int round = 0; round < rounds; ++round) {
    // One caller alone, through the library and plain: the exchange a wait is
    // counted beyond.
    Run_Result one = Run_Window(1, slots.cpu_of_slot, library);
    alone_library.push_back(Median(one.call_us));
    alone_library_rates.push_back(one.calls_per_s);
    one = Run_Window(1, slots.cpu_of_slot, plain);
    alone_plain.push_back(Median(one.call_us));
    alone_plain_rates.push_back(one.calls_per_s);
    for (size_t j = 0; j < sides.size(); ++j) {
      Side& side = sides[(j + static_cast<size_t>(round)) % sides.size()];
      own_before_futex = own_futex();
      own_before_handovers = own_lock.Count().handovers;
      fifo_before_yields = fifo.yields;
      fifo_before_handovers = fifo.handovers;
      barging_before_futex = barging_futex();
      barging_before_handovers = barging.handovers;
      Run_Result r = Run_Window(threads, slots.cpu_of_slot, side.call);
      Side_Figures& f = side.figures;
      const double exchange_us = side.alone_is_library ? alone_library.back() : alone_plain.back();
      const long calls = std::max(1L, r.calls);
      f.rates.push_back(r.calls_per_s);
      f.p99_ms.push_back(std::max(0.0, Percentile(r.call_us, 0.99) - exchange_us) / 1000);
      if (!r.call_us.empty())
        f.worst_ms = std::max(f.worst_ms,
                              (*std::max_element(r.call_us.begin(), r.call_us.end()) - exchange_us) / 1000);
      const double fair = static_cast<double>(r.calls) / threads;
      f.lowest_share.push_back(100 * *std::min_element(r.calls_of_caller.begin(), r.calls_of_caller.end()) /
                               fair);
      f.highest_share.push_back(100 * *std::max_element(r.calls_of_caller.begin(), r.calls_of_caller.end()) /
                                fair);
      f.cpu_us_per_call.push_back(r.cpu_us / static_cast<double>(calls));
      f.sleeps_per_call.push_back(static_cast<double>(r.sleeps) / calls);
      if (side.times_holds) {
        double stalled = 0, stalled_ms = 0;
        for (const std::vector<Turn>& of_caller : turns)
          for (const Turn& t : of_caller) {
            const double us = t.released_us - t.got_us;
            f.worst_wait_ms = std::max(f.worst_wait_ms, (t.got_us - t.asked_us) / 1000);
            f.longest_hold_ms = std::max(f.longest_hold_ms, us / 1000);
            if (us > 1000) {
              ++stalled;
              stalled_ms += us / 1000;
            }
          }
        const Wait_Excess excess = Worst_Excess(turns);
        const double until_hand_over_ms = std::max(excess.until_hand_over_ms, f.excess.until_hand_over_ms);
        if (excess.excess_ms > f.excess.excess_ms) f.excess = excess;
        f.excess.until_hand_over_ms = until_hand_over_ms;
        for (std::vector<Turn>& of_caller : turns) of_caller.clear();
        f.stalled_holds.push_back(stalled);
        f.stalled_hold_ms.push_back(stalled_ms);
      }
      if (side.count) side.count(f, calls);
      f.failures += r.failures;
    }
    for (auto& sim : slots.sims) sim->ClearLog();
  }
  const double one_library = Median(alone_library_rates), one_plain = Median(alone_plain_rates);
  std::printf("\n%s\n", name.c_str());
  std::printf("  one caller alone: library %.0f calls/s (exchange %.3f ms), plain %.0f calls/s (%.3f ms)\n",
              one_library, Median(alone_library) / 1000, one_plain, Median(alone_plain) / 1000);
  std::printf("  %-15s %9s %8s %7s %9s %9s %13s %9s %9s %9s %9s %9s %5s\n", "side", "calls/s", "x mutex",
              "x one", "p99 ms", "worst ms", "share lo-hi %", "cpu us/c", "vcsw/call", "futex/c", "yields/c",
              "handov/c", "fail");
  const double mutex_rate = Median(sides[2].figures.rates);
  const auto per_call = [](bool counted, const std::vector<double>& v) {
    char text[32];
    if (counted)
      std::snprintf(text, sizeof text, "%9.3f", Median(v));
    else
      std::snprintf(text, sizeof text, "%9s", "-");
    return std::string(text);
  };
  for (const Side& side : sides) {
    const Side_Figures& f = side.figures;
    const double rate = Median(f.rates);
    std::printf("  %-15s %9.0f %8.3f %7.3f %9.2f %9.2f %6.0f-%-6.0f %9.1f %9.2f %s %s %s %5d\n",
                f.name.c_str(), rate, mutex_rate > 0 ? rate / mutex_rate : 0,
                rate / (side.alone_is_library ? one_library : one_plain), Median(f.p99_ms), f.worst_ms,
                Median(f.lowest_share), Median(f.highest_share), Median(f.cpu_us_per_call),
                Median(f.sleeps_per_call), per_call(f.counts_futex, f.futex_per_call).c_str(),
                per_call(f.counts_yields, f.yields_per_call).c_str(),
                per_call(f.counts_handovers, f.handovers_per_call).c_str(), f.failures);
  }
  std::printf(
      "  %-15s %13s %14s %14s %12s %22s %s\n", "lock side", "holds > 1 ms", "their ms/win", "longest hold",
      "worst wait", "worst past allowance",
      "(wait > allowance; lock idle before it; where the lock tells: the same until the hand-over, and "
      "hand-overs whose waiter slept on to its time-out)");
  for (const Side& side : sides)
    if (side.times_holds) {
      const Side_Figures& f = side.figures;
      char until[96] = "";
      if (&side == &sides[1])
        std::snprintf(until, sizeof until, "; until the hand-over %.2f; overslept %llu of %llu hand-overs",
                      std::max(0.0, f.excess.until_hand_over_ms),
                      static_cast<unsigned long long>(own_lock.Count().overslept),
                      static_cast<unsigned long long>(own_lock.Count().handovers));
      std::printf("  %-15s %13.0f %14.1f %14.2f %12.2f %9.2f (%.2f > %.2f; idle %.2f%s)\n", f.name.c_str(),
                  Median(f.stalled_holds), Median(f.stalled_hold_ms), f.longest_hold_ms, f.worst_wait_ms,
                  std::max(0.0, f.excess.excess_ms), f.excess.wait_ms, f.excess.allowance_ms,
                  f.excess.idle_ms, until);
    }
  Case_Figures c;
  c.name = name;
  c.threads = threads;
  c.loaded = busy;
  c.library_over_mutex = mutex_rate > 0 ? Median(sides[0].figures.rates) / mutex_rate : 0;
  c.library_worst = sides[0].figures.worst_ms;
  c.lock_over_mutex = mutex_rate > 0 ? Median(sides[1].figures.rates) / mutex_rate : 0;
  c.barging_over_mutex = mutex_rate > 0 ? Median(sides[4].figures.rates) / mutex_rate : 0;
  c.lock_wait = sides[1].figures.worst_wait_ms;
  c.mutex_wait = sides[2].figures.worst_wait_ms;
  c.lock_excess = sides[1].figures.excess.excess_ms;
  c.lock_until_hand_over = sides[1].figures.excess.until_hand_over_ms;
  c.lock_overslept = own_lock.Count().overslept;
  c.mutex_excess = sides[2].figures.excess.excess_ms;
  c.fifo_excess = sides[3].figures.excess.excess_ms;
  c.barging_excess = sides[4].figures.excess.excess_ms;
  // The bound plus one hold (the p99 call) of each caller that may go before.
  double hold_ms = 0;
  {
    Run_Result one = Run_Window(1, slots.cpu_of_slot, library, Window / 2);
    hold_ms = Percentile(one.call_us, 0.99) / 1000;
  }
  c.wait_goal_ms =
      std::chrono::duration<double, std::milli>(jq::Ticket_Lock::Bound).count() + (threads - 1) * hold_ms;
  std::printf(
      "  goals: library / std::mutex %.3f (>= 0.9); the library's lock: worst wait %.2f ms, %.2f ms past its "
      "allowance (<= 0%s, std::mutex %.2f ms); counted up to the hand-over instead, %.2f ms (what passes "
      "after a hand-over is its waiter's wake-up: the system's, where no waiter slept on past its hand-over "
      "to its time-out, %llu did); the library's worst call less an exchange %.2f ms (the bound + %d p99 "
      "holds alone: %.2f ms)\n",
      c.library_over_mutex, c.lock_wait, std::max(0.0, c.lock_excess),
      busy ? "; worst wait below std::mutex's" : "", c.mutex_wait, std::max(0.0, c.lock_until_hand_over),
      static_cast<unsigned long long>(c.lock_overslept), c.library_worst, threads - 1, c.wait_goal_ms);
  g_cases.push_back(c);
}

// One slot whose controller never answers, its caller asking again at once,
// beside healthy callers: through the library (the network link's time-out),
// and through the lock peers with a caller that holds the lock as long.
constexpr int Net_Timeout_ms = 1000;

void Run_Silent_Neighbour() {
  constexpr int Healthy = 3;
  const std::vector<int> cpus = Usable_Processors();
  Case_Slots slots(Healthy + 1, cpus);
  if (!slots.opened) {
    std::printf("silent neighbour: cannot open the TCP slots\n");
    return;
  }
  slots.sims[0]->SetFault({jqsim::FaultKind::Silence});
  const jq::TRequest_Frame frame = jq::Build_Request_Frame(jq::TCommand_Request{});
  const auto window = std::chrono::milliseconds(3 * Net_Timeout_ms + 200);
  const auto silent_hold = std::chrono::milliseconds(Net_Timeout_ms);
  jq::Ticket_Lock own_lock;
  std::mutex mutex;
  Fifo_Lock fifo;
  bench::Barging_Lock barging;
  struct Side {
    const char* name;
    std::function<bool(int)> call;
  };
  // The same work as the link's: a zero-wait look at the socket before each
  // request (its connected test, which drops a reply that came in between).
  const auto plain = [&](int slot) {
    return bench::PlainExchange(slots.plain[static_cast<size_t>(slot)], frame, true);
  };
  const auto through = [&](auto& lock) {
    return [&, plain](int slot) {
      std::lock_guard turn(lock);
      if (slot == 0) {
        std::this_thread::sleep_for(silent_hold);
        return false;
      }
      return plain(slot);
    };
  };
  const std::vector<Side> sides = {{"library", [](int slot) { return JQ_M_Check(slot) == 0; }},
                                   {"library's lock", through(own_lock)},
                                   {"std::mutex", through(mutex)},
                                   {"FIFO lock", through(fifo)},
                                   {"barging lock", through(barging)}};
  // One time-out, the bound, and the holds of the other healthy callers
  // that may go first (each a p99 exchange alone).
  const Run_Result alone = Run_Window(
      1, {slots.cpu_of_slot[1]}, [](int) { return JQ_M_Check(1) == 0; }, Window / 2);
  const double exchange_ms = Percentile(alone.call_us, 0.99) / 1000;
  const double bound_ms = std::chrono::duration<double, std::milli>(jq::Ticket_Lock::Bound).count();
  // The silent slot's own call, alone: the time-out as the library keeps it,
  // the silent caller's hold through the library.
  double silent_alone_ms = 0;
  for (int k = 0; k < 2; ++k) {
    const auto start = Clock::now();
    JQ_M_Check(0);
    silent_alone_ms = std::max(silent_alone_ms, Micros(Clock::now() - start) / 1000);
  }
  std::printf(
      "\nsilent neighbour: slot 0 never answers (a hold of %d ms per call), %d healthy callers, %.1f s\n",
      Net_Timeout_ms, Healthy, std::chrono::duration<double>(window).count());
  std::printf(
      "  the silent slot's call through the library alone: %.1f ms (longest of 2; its time-out is %d ms)\n",
      silent_alone_ms, Net_Timeout_ms);
  std::printf(
      "  goal: the silent hold (the library: that call; the peers: %d ms) + the bound + %d healthy holds of "
      "%.3f ms (a p99 exchange alone)\n",
      Net_Timeout_ms, Healthy, exchange_ms);
  std::printf("  %-15s %14s %16s %16s\n", "side", "healthy calls", "worst call ms", "goal <= ms");
  for (size_t k = 0; k < sides.size(); ++k) {
    const Side& side = sides[k];
    const double goal = (k == 0 ? silent_alone_ms : Net_Timeout_ms) + bound_ms + Healthy * exchange_ms;
    Run_Result r = Run_Window(Healthy + 1, slots.cpu_of_slot, side.call, window);
    long healthy_calls = 0;
    for (int h = 1; h <= Healthy; ++h) healthy_calls += r.calls_of_caller[static_cast<size_t>(h)];
    // The calls of the healthy callers follow the silent caller's in call_us.
    double worst = 0;
    for (size_t i = static_cast<size_t>(r.calls_of_caller[0]); i < r.call_us.size(); ++i)
      worst = std::max(worst, r.call_us[i] / 1000);
    std::printf("  %-15s %14ld %16.1f %16.1f%s\n", side.name, healthy_calls, worst, goal,
                worst <= goal ? "" : "  (not met)");
  }
}

// ---------------- USB back-to-back ----------------

// The simulated device answers each request 1 ms after it was written, and its
// report is readable from that moment: the simulator waits for a device's own
// moment with exact timers, not up to the reading thread's timer slack (50 us by
// default) late, which would charge the device's lateness to the library. What
// is over the 1 ms is the library's: the reader's wake-up and read, the hand-over
// to the waiting caller, and the system's scheduling of both.
constexpr double Device_Reply_us = 1000;
constexpr int USB_Calls_Per_Round = 100;

// The poll periods take turns in rounds on the same device and library: one
// untimed round each, then in every round each period's calls, the period that
// goes first rotating, so that none always meets the machine another left
// behind. The figure per period is the median of its rounds' means over the
// device (a burst of load that stalls one round moves it as little as it moves
// a peer's); beside it the mean, p50 and p99 of all its calls and its worst round.
void BM_USB_Back_To_Back(benchmark::State& state) {
  const std::vector<int32_t> periods = {5, 1, 0};
  const int rounds = bench::RoundsOr(9);
  const std::string load = Load_Average();
  jqsim::Controller sim;
  JQ_Init();
  jqsim::AttachHid(jqsim::HidDeviceInfo{}, sim);
  JQ_Open_USB();
  sim.SetFault({jqsim::FaultKind::Delay, static_cast<int>(Device_Reply_us / 1000)});
  struct Period_Figures {
    std::vector<double> round_over_us, call_us;
    int failures = 0;
  };
  std::vector<Period_Figures> figures(periods.size());
  const auto round = [&](size_t k, bool timed) {
    JQ_Set_Thread_Timeout(periods[k]);
    double sum_us = 0;
    for (int i = 0; i < USB_Calls_Per_Round; ++i) {
      const auto start = Clock::now();
      const bool failed = JQ_Check() != 0;
      const double us = Micros(Clock::now() - start);
      if (!timed) continue;
      figures[k].failures += failed;
      figures[k].call_us.push_back(us);
      sum_us += us;
    }
    if (timed) figures[k].round_over_us.push_back(sum_us / USB_Calls_Per_Round - Device_Reply_us);
  };
  for (auto _ : state) {
    for (size_t k = 0; k < periods.size(); ++k) round(k, false);
    for (int r = 0; r < rounds; ++r)
      for (size_t j = 0; j < periods.size(); ++j) round((j + static_cast<size_t>(r)) % periods.size(), true);
  }
  JQ_DeInit();
  jqsim::DetachAllHid();
  std::printf(
      "USB back-to-back over a %.0f ms device: %d rounds of %d calls per poll period, the periods "
      "alternating; "
      "load average %s before, %s after\n",
      Device_Reply_us / 1000, rounds, USB_Calls_Per_Round, load.c_str(), Load_Average().c_str());
  for (size_t k = 0; k < periods.size(); ++k) {
    const Period_Figures& f = figures[k];
    double mean_us = 0;
    for (double v : f.call_us) mean_us += v;
    mean_us /= static_cast<double>(std::max<size_t>(f.call_us.size(), 1));
    const double over_ms = bench::Median(f.round_over_us) / 1000;
    const double worst_ms = f.round_over_us.empty()
                                ? 0
                                : *std::max_element(f.round_over_us.begin(), f.round_over_us.end()) / 1000;
    std::printf(
        "  USB reply at poll %d ms: %.3f ms over the device (median of the rounds' means%s) | mean of all "
        "calls "
        "%.3f ms over, p50 %.3f, p99 %.3f ms over, worst round %.3f ms, failures %d\n",
        periods[k], over_ms,
        periods[k] == 0 ? (over_ms <= 0.3 ? "; goal <= 0.3 ms, met" : "; goal <= 0.3 ms, NOT MET") : "",
        (mean_us - Device_Reply_us) / 1000, (Percentile(f.call_us, 0.5) - Device_Reply_us) / 1000,
        (Percentile(f.call_us, 0.99) - Device_Reply_us) / 1000, worst_ms, f.failures);
    state.counters["over_device_ms_poll" + std::to_string(periods[k])] = over_ms;
  }
  std::fflush(stdout);
}
BENCHMARK(BM_USB_Back_To_Back)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------- idle reader ----------------

// Context switches of every thread of the process but the calling one.
long Other_Threads_Switches() {
  const long self = static_cast<long>(::syscall(SYS_gettid));
  long total = 0;
  DIR* dir = ::opendir("/proc/self/task");
  if (!dir) return 0;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.' || std::stol(e->d_name) == self) continue;
    std::ifstream status(std::string("/proc/self/task/") + e->d_name + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::stol(line.substr(line.find(':') + 1));
  }
  ::closedir(dir);
  return total;
}

double Process_Cpu_ms() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void BM_Idle_Reader_No_Device(benchmark::State& state) {
  JQ_Init();
  JQ_Set_Thread_Timeout(static_cast<int32_t>(state.range(0)));
  constexpr int Idle_ms = 500;
  long switches = 0;
  double cpu_ms = 0;
  for (auto _ : state) {
    const long s0 = Other_Threads_Switches();
    const double c0 = Process_Cpu_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(Idle_ms));
    switches += Other_Threads_Switches() - s0;
    cpu_ms += Process_Cpu_ms() - c0;
  }
  JQ_DeInit();
  const double seconds = Idle_ms / 1000.0 * static_cast<double>(state.iterations());
  state.counters["wakeups_per_s"] = static_cast<double>(switches) / seconds;
  state.counters["cpu_ms_per_s"] = cpu_ms / seconds;
}
BENCHMARK(BM_Idle_Reader_No_Device)
    ->Arg(5)
    ->Arg(0)
    ->ArgName("poll_ms")
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---------------- the library's own cost ----------------

void BM_Send_Command_Link_None(benchmark::State& state) {
  JQ_Init();
  int32_t v;
  for (auto _ : state) benchmark::DoNotOptimize(JQ_M_Get_Axis_Num(5, &v));
  JQ_DeInit();
}
BENCHMARK(BM_Send_Command_Link_None)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string load_before = Load_Average();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf(
      "\nmethod: per case and round, one caller alone (library, then plain sockets), then each side in turn "
      "(the "
      "side that goes first rotates), every side for %lld ms on the same simulated controllers; figures are "
      "medians "
      "of the rounds, worst waits the worst of all; a wait is a call's time less the median of one caller's "
      "alone; "
      "the library's lock bound is %lld ms\n",
      static_cast<long long>(Window.count()), static_cast<long long>(jq::Ticket_Lock::Bound.count()));
  const std::vector<int> cpus = Usable_Processors();
  if (cpus.empty()) return 1;
  const char* picked = std::getenv("JQ_LOAD_CASES");
  const auto wanted = [picked](char letter) { return !picked || std::strchr(picked, letter); };
  const auto cores = [](const std::vector<int>& set, int n) {
    std::string text;
    for (int k = 0; k < n && k < static_cast<int>(set.size()); ++k)
      text += (k ? "," : "") + std::to_string(set[static_cast<size_t>(k)]);
    return text;
  };
  for (const int threads : {2, 4, 8})
    if (wanted('a'))
      Run_Case("(a) quiet: " + std::to_string(threads) + " callers on cores " + cores(cpus, threads), threads,
               cpus, false);
  for (const int threads : {2, 4, 8})
    if (wanted('b'))
      Run_Case("(b) busy: " + std::to_string(threads) + " callers on cores " + cores(cpus, threads) +
                   ", a CPU-bound loop on each",
               threads, cpus, true);
  const std::vector<int> two(cpus.begin(), cpus.begin() + std::min<size_t>(2, cpus.size()));
  if (wanted('c'))
    Run_Case("(c) 8 callers on cores " + cores(two, 2) + ", a CPU-bound loop on each", 8, two, true);
  if (wanted('s')) Run_Silent_Neighbour();
  std::printf(
      "\nsummary (library / std::mutex, goal >= 0.9; the library's lock over the same exchanges: worst wait "
      "past its allowance, the bound + one measured hold of each other caller once it has waited the bound, "
      "goal <= 0, and its worst wait below the mutex's under load; in brackets, the same up to the "
      "hand-over, "
      "turns handed the lock counted from their hand-over, and the hand-overs whose waiter slept on to its "
      "time-out):\n");
  for (const Case_Figures& c : g_cases) {
    const bool rate_met = c.library_over_mutex >= 0.9;
    const bool wait_met = c.lock_excess <= 0 && (!c.loaded || c.lock_wait < c.mutex_wait);
    std::printf(
        "  %-60s %.3f %s  lock wait %.2f ms (mutex %.2f), past allowance %.2f ms %s (until the hand-over "
        "%.2f ms; overslept %llu)\n",
        c.name.c_str(), c.library_over_mutex, rate_met ? "met" : "NOT MET", c.lock_wait, c.mutex_wait,
        std::max(0.0, c.lock_excess), wait_met ? "met" : "NOT MET", std::max(0.0, c.lock_until_hand_over),
        static_cast<unsigned long long>(c.lock_overslept));
    std::printf(
        "  %-60s lock class %.3f; barging peer %.3f; past allowance: mutex %.2f, FIFO %.2f, barging %.2f "
        "ms\n",
        "", c.lock_over_mutex, c.barging_over_mutex, std::max(0.0, c.mutex_excess),
        std::max(0.0, c.fifo_excess), std::max(0.0, c.barging_excess));
  }
  std::printf("load average %s before, %s after\n", load_before.c_str(), Load_Average().c_str());
  return 0;
}
