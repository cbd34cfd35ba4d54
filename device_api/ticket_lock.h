// A re-entrant lock for callers of all slots, which keeps two promises at once:
//  - a running caller takes a free lock at once. A lock that hands over in
//    strict arrival order gives the turn to a thread that may not be running:
//    on a machine whose cores are busy that thread waits a scheduler tick
//    (some milliseconds) before it runs, and the lock is held by nobody all
//    that time, once per call;
//  - no waiter starves: a waiter joins a marked line on its way to a bound
//    (Bound, several scheduler ticks), and a release once the first marked
//    waiter has waited the bound hands the lock to it directly, so a slot's
//    caller does not starve behind a neighbour that releases and asks again
//    at once (a silent controller's caller, say). Marked waiters are served
//    in the order they asked; none goes before one past its bound but a
//    caller that finds the lock free.
// Until the bound a waiter waits as on a plain futex lock: it sleeps on the
// lock word, and a release that finds sleepers wakes one of them to try
// again. Such a hand-over to a thread that may not be running happens at most
// once per waiter and bound, not once per call. Before its first sleep a
// waiter waits awake a short while, one at a time (a loopback exchange takes
// some tens of microseconds), where the process has processors to spare. No
// sleep lasts longer than Sleep_Slice: a wake-up lost (by the system, or by a
// fault here) delays a waiter by a slice instead of hanging it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/runtime/thread.h"

namespace jq {

class Ticket_Lock {
 public:
  // Several scheduler ticks (4 ms at 250 Hz): a waiter woken on a busy core
  // usually runs within one, so a hand-over that often costs little.
  static constexpr std::chrono::milliseconds Bound{10};
  // When a waiter joins the marked line: well before the bound, so that one
  // on a busy core, whose timer may run it a scheduler tick late, is in line
  // when the bound passes and a release hands it the lock on time.
  static constexpr std::chrono::milliseconds Mark_After{Bound / 2};
  // How long a waiter stays awake before it sleeps: about a loopback
  // exchange with a peer on the same machine, so a waiter awake at a release
  // takes the lock without a wake-up. No longer: where callers outnumber the
  // processors, a waiter awake takes the processor that the holder and its
  // controller's peer need.
  static constexpr std::chrono::microseconds Spin_Limit{20};
  // Waiters awake at once.
  static constexpr int Max_Spinners = 1;
  // The longest a waiter sleeps without looking at the lock again.
  static constexpr std::chrono::milliseconds Sleep_Slice{20};

  // What the waiters did, counted since the lock was made (for benchmarks).
  struct Counters {
    uint64_t contended = 0;  // calls that found the lock taken
    uint64_t sleeps = 0;     // futex sleeps
    uint64_t wakes = 0;      // futex wakes
    uint64_t handovers = 0;  // releases that gave the lock to a marked waiter
  };

  Ticket_Lock() = default;
  Ticket_Lock(const Ticket_Lock&) = delete;
  Ticket_Lock& operator=(const Ticket_Lock&) = delete;

  void lock() {
    const std::thread::id self = std::this_thread::get_id();
    // Only this thread ever stores its own id, so a stale read cannot match.
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return;
    }
    uint32_t free = Free;
    if (!state_.compare_exchange_strong(free, Taken)) Wait_Turn();
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
  }

  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    if (marked_.load() > 0 && Clock::now().time_since_epoch().count() >= first_due_.load() && Hand_Over())
      return;
    // The word says Sleepers also when its sleepers have all gone on to the
    // marked line: only a wake that found a sleeper counts.
    const bool woke = state_.exchange(Free) == Sleepers && rtl::WakeWordSleeper(state_);
    if (woke) counters_.wakes.fetch_add(1, std::memory_order_relaxed);
    // A marked waiter asleep takes a free lock when woken, or at its bound:
    // woken when no other waiter was, or when it is due (one marked after
    // the first look above may have found the lock still taken). Left to
    // its bound with nobody else woken, it would leave the lock free for up
    // to half a bound.
    if (marked_.load() > 0) Wake_First_Marked(!woke);
  }

  // Threads waiting for the lock (for tests that line callers up).
  uint64_t Queue_Length() const { return waiters_.load(); }
  // Of those, the ones in the marked line, to be handed the lock at the bound.
  uint64_t Marked_Waiters() const { return marked_.load(); }

  Counters Count() const {
    Counters c;
    c.contended = counters_.contended.load(std::memory_order_relaxed);
    c.sleeps = counters_.sleeps.load(std::memory_order_relaxed);
    c.wakes = counters_.wakes.load(std::memory_order_relaxed);
    c.handovers = counters_.handovers.load(std::memory_order_relaxed);
    return c;
  }

 private:
  using Clock = std::chrono::steady_clock;

  // The lock word, as a futex lock's: Sleepers when a waiter may sleep on it.
  enum : uint32_t { Free = 0, Taken = 1, Sleepers = 2 };

  // A waiter past the bound, on its own stack, in the marked line; linked and
  // unlinked under line_mutex_. Once a releaser has unlinked it, nobody but
  // the waiter touches it, so it may leave at once.
  struct Waiter {
    Waiter* next = nullptr;
    uint64_t ticket = 0;    // arrival order
    Clock::time_point due;  // when it has waited the bound
    std::atomic<bool> granted{false};
  };

  // The words marked waiters sleep on belong to the lock, not to the
  // waiters: a wake after the waiter has gone touches nothing freed. Waiters
  // that share a place may be woken for another; they look and sleep again.
  struct alignas(64) Place {
    std::atomic<uint32_t> word{0};
  };
  static constexpr size_t Place_Count = 16;

  struct Atomic_Counters {
    std::atomic<uint64_t> contended{0}, sleeps{0}, wakes{0}, handovers{0};
  };

  Place& Place_Of(const Waiter& w) { return places_[w.ticket % Place_Count]; }

  void Wake(Place& place) {
    place.word.fetch_add(1);
    rtl::WakeWordSleepers(place.word);
    counters_.wakes.fetch_add(1, std::memory_order_relaxed);
  }

  // Gives the lock, still taken, to the first marked waiter if it is due;
  // false when it is not, or the line turned out empty.
  bool Hand_Over() {
    std::unique_lock<std::mutex> line(line_mutex_);
    Waiter* w = head_;
    if (!w || Clock::now() < w->due) return false;
    Unlink(w);
    Place& place = Place_Of(*w);
    w->granted.store(true);
    line.unlock();
    counters_.handovers.fetch_add(1, std::memory_order_relaxed);
    Wake(place);
    return true;
  }

  void Wake_First_Marked(bool even_before_due) {
    std::unique_lock<std::mutex> line(line_mutex_);
    if (!head_ || (!even_before_due && Clock::now() < head_->due)) return;
    Place& place = Place_Of(*head_);
    line.unlock();
    Wake(place);
  }

  // Under line_mutex_.
  void Unlink(Waiter* w) {
    Waiter** at = &head_;
    while (*at != w) at = &(*at)->next;
    *at = w->next;
    marked_.fetch_sub(1);
    First_Due_Changed();
  }

  void First_Due_Changed() { first_due_.store(head_ ? head_->due.time_since_epoch().count() : 0); }

  // Waits awake until the lock looks free; false after Spin_Limit, and at
  // once where another waiter is awake or the holder and the waiters
  // outnumber the processors the process may use: there a waiter awake takes
  // the processor that the holder and its controller's peer need (on two
  // busy cores, eight callers reached a tenth more calls without it).
  bool Spin() {
    if (waiters_.load(std::memory_order_relaxed) + 1 > Processors()) return false;
    if (spinners_.fetch_add(1) >= Max_Spinners) {
      spinners_.fetch_sub(1);
      return false;
    }
    const Clock::time_point until = Clock::now() + Spin_Limit;
    bool free = false;
    for (;;) {
      for (int i = 0; i < 64 && !free; ++i) {
        free = state_.load(std::memory_order_relaxed) == Free;
        if (!free) rtl::SpinPause();
      }
      if (free || Clock::now() >= until) break;
    }
    spinners_.fetch_sub(1);
    return free;
  }

  // The process's set counts, not the thread's: callers pinned one to a
  // processor each still find the others free. Asked once per thread: a
  // system call per wait would cost more than the wait.
  static uint64_t Processors() {
    thread_local const uint64_t count = static_cast<uint64_t>(rtl::ProcessProcessorCount());
    return count;
  }

  void Wait_Turn() {
    counters_.contended.fetch_add(1, std::memory_order_relaxed);
    waiters_.fetch_add(1);
    const uint64_t ticket = tickets_.fetch_add(1);
    const Clock::time_point since = Clock::now();
    if (Wait_Until_Marked(since)) {
      waiters_.fetch_sub(1);
      return;
    }
    Wait_Marked(ticket, since + Bound);
    waiters_.fetch_sub(1);
  }

  // As a futex lock's waiter until it is marked; true once it has the lock.
  bool Wait_Until_Marked(Clock::time_point since) {
    if (Spin()) {
      uint32_t free = Free;
      if (state_.compare_exchange_strong(free, Taken)) return true;
    }
    for (;;) {
      // Taken as Sleepers, since other waiters may sleep: its release wakes one.
      if (state_.exchange(Sleepers) == Free) return true;
      const Clock::duration left = since + Mark_After - Clock::now();
      if (left <= Clock::duration::zero()) return false;
      counters_.sleeps.fetch_add(1, std::memory_order_relaxed);
      rtl::SleepOnWord(state_, Sleepers, std::min<Clock::duration>(left, Sleep_Slice));
    }
  }

  // In the marked line, in arrival order, until handed the lock (or, where
  // the lock went free before the mark was seen, until taking it free).
  void Wait_Marked(uint64_t ticket, Clock::time_point due) {
    Waiter me;
    me.ticket = ticket;
    me.due = due;
    Place& place = Place_Of(me);
    {
      std::lock_guard<std::mutex> line(line_mutex_);
      Waiter** at = &head_;
      while (*at && (*at)->ticket < ticket) at = &(*at)->next;
      me.next = *at;
      *at = &me;
      marked_.fetch_add(1);
      First_Due_Changed();
    }
    for (;;) {
      // Read before the look at the lock: a wake after the look ends the sleep.
      const uint32_t word = place.word.load();
      if (me.granted.load()) return;
      uint32_t free = Free;
      if (state_.load() == Free && state_.compare_exchange_strong(free, Sleepers)) {
        std::lock_guard<std::mutex> line(line_mutex_);
        // Nobody hands a lock over while it is free: still in line.
        Unlink(&me);
        return;
      }
      // Until the bound, or a slice once past it: a free lock may need no
      // release to be taken.
      const Clock::duration left = due - Clock::now();
      counters_.sleeps.fetch_add(1, std::memory_order_relaxed);
      rtl::SleepOnWord(place.word, word,
                       left > Clock::duration::zero() ? std::min<Clock::duration>(left, Sleep_Slice)
                                                      : Clock::duration(Sleep_Slice));
    }
  }

  std::atomic<uint32_t> state_{Free};
  std::atomic<uint64_t> waiters_{0};
  std::atomic<uint64_t> tickets_{0};
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // touched by the holder only

  std::mutex line_mutex_;
  Waiter* head_ = nullptr;  // the marked waiter that asked first
  std::atomic<uint64_t> marked_{0};
  // The first marked waiter's due time (as the clock's count; 0 with none),
  // so a release looks at the line only when a hand-over is due.
  std::atomic<Clock::rep> first_due_{0};
  std::atomic<int> spinners_{0};
  std::array<Place, Place_Count> places_;
  Atomic_Counters counters_;
};

}  // namespace jq
