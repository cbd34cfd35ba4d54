// A re-entrant lock for callers of all slots, which keeps two promises at once:
//  - a running caller takes a free lock at once. A lock that hands over in
//    strict arrival order gives the turn to a thread that may not be running:
//    on a machine whose cores are busy that thread waits a scheduler tick
//    (some milliseconds) before it runs, and the lock is held by nobody all
//    that time, once per call;
//  - no waiter starves: a release whose oldest waiter has waited past a bound
//    (Bound, several scheduler ticks) hands the lock to it directly, so a
//    slot's caller does not starve behind a neighbour that releases and asks
//    again at once (a silent controller's caller, say). Waiters past the
//    bound are served oldest first; none after them goes before them but a
//    caller not yet in line.
// A hand-over to a waiter seen running (waiting awake) costs nothing. One to a
// waiter not seen running may leave the lock standing until that thread runs,
// so the next such one waits Blind_Cost_Ratio times as long as the last one
// took to reach a running thread: rare on a loaded machine, at each release
// on an idle one; the oldest is woken
// meanwhile, to be running at a release. Waiters wait awake a short while (a
// loopback exchange takes some tens of microseconds; one at a time, so they
// do not take the processors the holder needs), then sleep on a futex word
// (rtl::SleepOnWord). A release wakes a sleeper only when no waiter is awake,
// and no sleep lasts longer than Sleep_Slice: a wake-up lost (by the system,
// or by a fault here) delays a waiter by a slice instead of hanging it.
#pragma once

#include <algorithm>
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
  // usually runs within one, and a hand-over that often costs little.
  static constexpr std::chrono::milliseconds Bound{10};
  // How long a waiter stays awake before it sleeps: about a loopback
  // exchange with a peer on the same machine, so a waiter awake at a release
  // takes the lock without a wake-up. No longer: where callers outnumber the
  // processors, a waiter awake takes the processor that the holder and its
  // controller's peer need, and on two busy cores 60 microseconds cost a
  // tenth to a fifth of the calls measured against 20.
  static constexpr std::chrono::microseconds Spin_Limit{20};
  // How long a waiter past the bound, woken for its turn, waits awake: some
  // exchanges, so it is seen running at a release and handed the lock then,
  // yet not a busy processor's time through a slow controller's hold.
  static constexpr std::chrono::microseconds Called_Spin_Limit{200};
  // Hand-overs to a waiter not seen running are at least this many times as
  // far apart as the last one took to reach a running thread: on a loaded
  // machine that can take longer than the bound, and the lock stands still
  // meanwhile.
  static constexpr int Blind_Cost_Ratio = 9;
  // ... but never further apart than this, whatever one of them took.
  static constexpr std::chrono::milliseconds Max_Blind_Gap{100};
  // Waiters awake at once, besides one woken for its hand-over.
  static constexpr int Max_Spinners = 1;
  // The longest a waiter sleeps without looking at the lock again.
  static constexpr std::chrono::milliseconds Sleep_Slice{20};

  // What the waiters did, counted since the lock was made (for benchmarks).
  struct Counters {
    uint64_t contended = 0;  // calls that found the lock taken
    uint64_t sleeps = 0;     // futex sleeps
    uint64_t wakes = 0;      // futex wakes
    uint64_t handovers = 0;  // releases that gave the lock to a waiter past the bound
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
    if (!Try_Take()) Wait_Turn();
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
  }

  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    if (waiters_.load() == 0) {
      locked_.store(0);
      // A waiter that lined up after the first look either sees the lock
      // free at its last look before sleeping, or is seen here.
      if (waiters_.load() == 0) return;
      std::unique_lock<std::mutex> line(line_mutex_);
      Wake_One(line);
      return;
    }
    std::unique_lock<std::mutex> line(line_mutex_);
    const Clock::time_point now = Clock::now();
    Waiter* oldest = head_;
    if (oldest && now - oldest->since >= Bound) {
      // A waiter seen waiting awake runs now and takes the lock at once. One
      // that sleeps, or is woken but not yet running, may take a scheduler
      // tick to run, and with every waiter past the bound (a loaded machine)
      // such hand-overs one after another would cost a tick per call: so they
      // are spaced by what the last one cost. Otherwise the lock goes free for
      // callers that run (the oldest woken to wait awake for the next
      // release), but not for the waiters behind the oldest.
      const bool running = oldest->spinning.load();
      if (running || now >= next_blind_handover_) {
        if (!running) oldest->blind_since = now;
        Hand_Over(*oldest, line);
        return;
      }
      called_.store(oldest);
      locked_.store(0);
      if (!oldest->awake) Wake_Waiter(*oldest, line);
      return;
    }
    locked_.store(0);
    Wake_One(line);
  }

  // Threads waiting for the lock (for tests that line callers up).
  uint64_t Queue_Length() const { return waiters_.load(); }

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

  enum : uint32_t { Waiting = 0, Woken = 1, Granted = 2 };

  // A waiter in line, on its own stack; linked, unlinked and its `awake`
  // changed under line_mutex_. Once a releaser has unlinked it, nobody but
  // the waiter touches it, so it may leave at once.
  struct Waiter {
    Waiter* prev = nullptr;
    Waiter* next = nullptr;
    Clock::time_point since;
    uint64_t place = 0;
    bool awake = true;                  // not asleep (or about to sleep) on its place's word
    std::atomic<bool> spinning{false};  // in its loop of pauses now
    Clock::time_point blind_since{};    // when handed the lock while not seen running
    std::atomic<uint32_t> state{Waiting};
  };

  // The words waiters sleep on belong to the lock, not to the waiters: a
  // wake after the waiter has gone touches nothing freed. Waiters that share
  // a place may be woken for another; they look and sleep again.
  struct alignas(64) Place {
    std::atomic<uint32_t> word{0};
  };
  static constexpr size_t Place_Count = 16;

  struct Atomic_Counters {
    std::atomic<uint64_t> contended{0}, sleeps{0}, wakes{0}, handovers{0};
  };

  Place& Place_Of(const Waiter& w) { return places_[w.place % Place_Count]; }

  bool Try_Take() {
    uint32_t free = 0;
    return locked_.load(std::memory_order_relaxed) == 0 && locked_.compare_exchange_strong(free, 1);
  }

  // Whether a waiter in line may take the lock now: it is free, and not
  // set free for an older waiter past the bound. Only callers not in line
  // yet go before such a waiter.
  bool Free_For(const Waiter& me, std::memory_order order = std::memory_order_seq_cst) const {
    if (locked_.load(order) != 0) return false;
    const Waiter* called = called_.load(order);
    return called == nullptr || called == &me;
  }

  void Wake(Place& place) {
    place.word.fetch_add(1);
    rtl::WakeWordSleepers(place.word);
    counters_.wakes.fetch_add(1, std::memory_order_relaxed);
  }

  // The lock stays taken: it changes hands without a moment free. The next
  // waiter, if it too has waited past the bound, is woken to be running
  // when its turn comes.
  void Hand_Over(Waiter& w, std::unique_lock<std::mutex>& line) {
    Unlink(w);
    const bool was_awake = w.awake;
    Place& place = Place_Of(w);
    w.state.store(Granted);
    counters_.handovers.fetch_add(1, std::memory_order_relaxed);
    Waiter* next = head_;
    Place* next_place = nullptr;
    if (next && !next->awake && Clock::now() - next->since >= Bound) {
      next->awake = true;
      ++awake_;
      next->state.store(Woken);
      next_place = &Place_Of(*next);
    }
    line.unlock();
    if (!was_awake) Wake(place);
    if (next_place && next_place != &place) Wake(*next_place);
  }

  void Wake_Waiter(Waiter& w, std::unique_lock<std::mutex>& line) {
    w.awake = true;
    ++awake_;
    w.state.store(Woken);
    Place& place = Place_Of(w);
    line.unlock();
    Wake(place);
  }

  // After the lock was set free: a waiter awake will take it (or see it free
  // before it sleeps); otherwise the oldest sleeper is woken to try.
  void Wake_One(std::unique_lock<std::mutex>& line) {
    if (awake_ > 0) return;
    Waiter* w = head_;
    while (w && w->awake) w = w->next;
    if (w) Wake_Waiter(*w, line);
  }

  void Unlink(Waiter& w) {
    if (called_.load(std::memory_order_relaxed) == &w) called_.store(nullptr);
    (w.prev ? w.prev->next : head_) = w.next;
    (w.next ? w.next->prev : tail_) = w.prev;
    if (w.awake) --awake_;
    waiters_.fetch_sub(1);
  }

  // Waits awake until the lock looks free or is granted; false after
  // Spin_Limit, or Called_Spin_Limit for a waiter past the bound that was
  // woken for its turn. Not at all where the process may use one processor only:
  // there a waiter awake would only hold up the holder.
  bool Spin(Waiter& me) {
    if (!Spinning_Pays()) return false;
    const Clock::time_point now = Clock::now();
    const bool called = me.state.load() == Woken && now - me.since >= Bound;
    // Where more callers than processors wait, waiters awake would take
    // the processors that the holder and its controller's peer need.
    if (!called && spinners_.fetch_add(1) >= Max_Spinners) {
      spinners_.fetch_sub(1);
      return false;
    }
    const Clock::time_point until = now + (called ? Clock::duration(Called_Spin_Limit) : Spin_Limit);
    me.spinning.store(true);
    bool turn = false;
    for (;;) {
      for (int i = 0; i < 64 && !turn; ++i) {
        turn = me.state.load(std::memory_order_relaxed) == Granted || Free_For(me, std::memory_order_relaxed);
        if (!turn) rtl::SpinPause();
      }
      if (turn || Clock::now() >= until) break;
    }
    me.spinning.store(false);
    if (!called) spinners_.fetch_sub(1);
    return turn;
  }

  // The process's set counts, not the thread's: callers pinned one to a
  // processor each still find the others free. Asked once per thread: a
  // system call per wait would cost more than the wait.
  static bool Spinning_Pays() {
    thread_local const bool pays = rtl::ProcessProcessorCount() > 1;
    return pays;
  }

  void Wait_Turn() {
    counters_.contended.fetch_add(1, std::memory_order_relaxed);
    Waiter me;
    me.since = Clock::now();
    {
      std::lock_guard<std::mutex> line(line_mutex_);
      me.place = next_place_++;
      me.prev = tail_;
      (tail_ ? tail_->next : head_) = &me;
      tail_ = &me;
      ++awake_;
      waiters_.fetch_add(1);
    }
    for (;;) {
      if (me.state.load() == Granted) {  // unlinked by the releaser
        if (me.blind_since != Clock::time_point()) {
          // The lock stood with a thread that did not run for this long: the
          // next such hand-over waits long enough that they cost a small share.
          // What it cost is the only measure: a fixed spacing (a bound, say)
          // would let a caller that asks again at once go before every sleeper
          // past the bound for a bound each, on an idle machine where such a
          // hand-over costs some microseconds.
          const Clock::time_point now = Clock::now();
          next_blind_handover_ =
              now + std::min<Clock::duration>(Blind_Cost_Ratio * (now - me.blind_since), Max_Blind_Gap);
        }
        return;
      }
      if (Free_For(me) && Try_Take()) {
        std::lock_guard<std::mutex> line(line_mutex_);
        Unlink(me);
        return;
      }
      if (Spin(me)) continue;
      Place& place = Place_Of(me);
      uint32_t word = 0;
      {
        std::lock_guard<std::mutex> line(line_mutex_);
        // The last look, under the line's mutex: a release that comes later
        // either finds this waiter asleep and wakes it or hands it the lock.
        if (me.state.load() == Granted || Free_For(me)) continue;
        me.state.store(Waiting);
        me.awake = false;
        --awake_;
        word = place.word.load();
      }
      counters_.sleeps.fetch_add(1, std::memory_order_relaxed);
      rtl::SleepOnWord(place.word, word, Sleep_Slice);
      std::lock_guard<std::mutex> line(line_mutex_);
      if (me.state.load() != Granted && !me.awake) {
        me.awake = true;
        ++awake_;
      }
    }
  }

  std::atomic<uint32_t> locked_{0};
  std::atomic<uint64_t> waiters_{0};  // in line; changed under line_mutex_
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // touched by the holder only

  std::mutex line_mutex_;
  Waiter* head_ = nullptr;  // the oldest waiter
  Waiter* tail_ = nullptr;
  int awake_ = 0;  // waiters in line not asleep
  std::atomic<int> spinners_{0};
  uint64_t next_place_ = 0;
  // The waiter past the bound for whom the lock was set free, until it leaves.
  std::atomic<const Waiter*> called_{nullptr};
  // The earliest hand-over to a waiter not seen running; the holder's alone.
  Clock::time_point next_blind_handover_{};
  std::array<Place, Place_Count> places_;
  Atomic_Counters counters_;
};

}  // namespace jq
