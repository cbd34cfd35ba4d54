// A re-entrant lock for callers of all slots, which keeps two promises at once:
//  - a running caller takes a free lock at once. A lock that hands over in
//    strict arrival order gives the turn to a thread that may not be running:
//    on a machine whose cores are busy that thread waits up to a scheduler
//    tick (some milliseconds) before it runs, and the lock is held by nobody
//    all that time, once per call;
//  - no waiter starves: a waiter that has waited a while (one sleep, or
//    Mark_After at most, well within the bound, Bound, of several scheduler
//    ticks) joins a marked line in the order it asked. The first in that
//    line, once it has waited Claim_After and runs, claims the lock: new
//    callers no longer take it, and the holder's release hands it over
//    directly. A claim is made by a thread that runs, so its processor lets
//    it run when its hand-over wakes it, but for one: the turn after a
//    hand-over (or after the first in line takes a free lock) is claimed for
//    the next waiter where that one has waited Claim_After already (woken
//    just to claim, it ran just before its own hand-over, and a thread that
//    has just run on a busy processor is not run again at once). That one,
//    and a waiter that has waited the whole bound unclaimed, is handed the
//    lock whether it runs or not. Marked waiters wait on a short time slice,
//    so that one woken on a busy processor runs at once instead of after the
//    running thread's slice, and they wait asleep, the claimant too: a
//    thread that waits awake on a busy processor spends its share of it, and
//    woken then for its hand-over it waits for the running thread's whole
//    slice (milliseconds), the lock idle all that time. A slot's caller thus
//    does not starve behind a neighbour that releases and asks again at once
//    (a silent controller's caller, say).
//  - the lock moves between processors as seldom as the bound allows: each
//    move costs the new holder's processor a wake-up (of the caller and of
//    its controller's peer), which on a busy processor may wait a scheduler
//    slice. Until a claim, the caller that runs keeps the lock across its
//    calls, so with many callers the lock moves about once per caller and
//    bound, not once per call.
// Until it is marked a waiter waits as on a plain futex lock, for one sleep:
// it sleeps on the lock word, and a release that finds sleepers wakes one of
// them to try again. One that finds the lock taken again by then (its holder
// runs, and asked again) joins the marked line at once instead of sleeping
// again: woken at every release to find the lock taken each time, waiters
// cost a wake-up per call, and one that ran before the holder took the lock
// from it, which moved the lock between processors for nothing. Before its
// sleep a waiter waits awake a short while, one at a time (a loopback
// exchange takes some tens of microseconds), where the process has
// processors to spare and the holder runs on another. No sleep lasts longer
// than Sleep_Slice: a wake-up lost (by the system, or by a fault here)
// delays a waiter by a slice instead of hanging it.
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
  // usually runs within one.
  static constexpr std::chrono::milliseconds Bound{10};
  // When a waiter joins the marked line at the latest (a waiter woken before
  // joins then), which sets the order of the claims: well before its claim,
  // so that waiters that asked earlier are in line ahead of it by then.
  static constexpr std::chrono::microseconds Mark_After{Bound / 4};
  // When the first marked waiter claims the lock. The rest of the bound
  // leaves the holder's current call time to end: the claimant itself, on
  // Marked_Slice, runs at once, so the rest need not cover a scheduler tick.
  // Before it the holder keeps the lock, so beside a caller whose controller
  // is silent (a hold of a whole time-out per call) the healthy callers make
  // some hundred calls between its holds before it claims the lock again,
  // and with many callers the lock moves seldom. A claim itself costs one
  // wake-up, the claimant's at its hand-over.
  static constexpr std::chrono::microseconds Claim_After{Bound * 9 / 10};
  // How often the first marked waiter looks at the lock until its claim. The
  // first release in a look that leaves the lock free wakes it; a lock left
  // free after that (its holder took it back first) stands idle at most
  // until the next look.
  static constexpr std::chrono::microseconds Claim_Look{1000};
  // How long a waiter stays awake before it sleeps: about a loopback
  // exchange with a peer on the same machine, so a waiter awake at a release
  // takes the lock without a wake-up. No longer: where callers outnumber the
  // processors, a waiter awake takes the processor that the holder and its
  // controller's peer need.
  static constexpr std::chrono::microseconds Spin_Limit{20};
  // Waiters awake at once, before they are marked.
  static constexpr int Max_Spinners = 1;
  // The time slice a marked waiter asks of the scheduler while it waits
  // (where the thread's own is longer). Its looks, its claim and its
  // hand-over wake it on a processor that may be busy: on the default slice
  // of some milliseconds the woken waiter may wait for the running thread's
  // slice to end, the lock standing idle all that time; on a short one it
  // runs at once. Its share of the processor stays the same, and it holds
  // the lock on its own slice again: a short slice there let a busy loop
  // take the holder's processor more often.
  static constexpr std::chrono::microseconds Marked_Slice{100};
  // The longest a waiter sleeps without looking at the lock again.
  static constexpr std::chrono::milliseconds Sleep_Slice{20};
  // How long a hand-over's wake may take to end its waiter's sleep before
  // the hand-over counts as overslept: a wake issued just before the sleep's
  // time-out may land after it, and a releaser may be kept from running for
  // a moment between its hand-over and its wake.
  static constexpr std::chrono::milliseconds Wake_Delay{1};

  // What the waiters did, counted since the lock was made (for benchmarks).
  struct Counters {
    uint64_t contended = 0;  // calls that found the lock taken
    uint64_t sleeps = 0;     // futex sleeps
    uint64_t wakes = 0;      // futex wakes
    uint64_t handovers = 0;  // releases that gave the lock to a marked waiter
    // Hand-overs whose waiter slept on to its sleep's time-out, more than
    // Wake_Delay after them: the release's wake did not end the sleep (a wake
    // lost, or a releaser held up between its hand-over and its wake).
    uint64_t overslept = 0;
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
    if (!state_.compare_exchange_strong(free, Held)) Wait_Turn();
    owner_.store(self, std::memory_order_relaxed);
    holder_processor_.store(rtl::CurrentProcessor(), std::memory_order_relaxed);
    depth_ = 1;
  }

  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    uint32_t s = state_.load();
    for (;;) {
      if (((s & Claimed) || Marked_Waiter_Due()) && Hand_Over()) return;
      if (s & Claimed) {
        // Claimed by one that has left the line: the claim is void.
        s = state_.load();
        continue;
      }
      if (state_.compare_exchange_weak(s, Free)) break;
    }
    // The first marked waiter goes before the others; those asleep on the
    // word join the line at their time-out.
    if (s & Head_Asleep) {
      Wake(places_[head_place_.load() % Place_Count]);
      return;
    }
    // The word says Sleepers also when its sleepers have all gone on to the
    // marked line: only a wake that found a sleeper counts.
    if ((s & Sleepers) && rtl::WakeWordSleeper(state_))
      counters_.wakes.fetch_add(1, std::memory_order_relaxed);
  }

  // Threads waiting for the lock (for tests that line callers up).
  uint64_t Queue_Length() const { return waiters_.load(); }
  // Of those, the ones in the marked line, to be handed the lock in turn.
  uint64_t Marked_Waiters() const { return marked_.load(); }
  // Whether the first of them has claimed the lock's next release.
  bool Is_Claimed() const { return (state_.load() & Claimed) != 0; }

  // When a release last handed the calling thread a lock while it waited:
  // the lock was that thread's from then, whether the system ran it at once
  // or not (for benchmarks, which set a wait against the holds before it).
  static std::chrono::steady_clock::time_point Last_Hand_Over() { return last_hand_over_; }

  Counters Count() const {
    Counters c;
    c.contended = counters_.contended.load(std::memory_order_relaxed);
    c.sleeps = counters_.sleeps.load(std::memory_order_relaxed);
    c.wakes = counters_.wakes.load(std::memory_order_relaxed);
    c.handovers = counters_.handovers.load(std::memory_order_relaxed);
    c.overslept = counters_.overslept.load(std::memory_order_relaxed);
    return c;
  }

 private:
  using Clock = std::chrono::steady_clock;

  // The lock word's bits. Free is 0, so a free lock is taken by one
  // compare-and-swap; Sleepers says a waiter may sleep on the word, so the
  // release wakes one; Claimed says the first marked waiter, or the hand-over
  // before for it, has claimed the lock, so nobody takes it at its release
  // and it is handed over; Head_Asleep says the first marked waiter sleeps
  // towards a look, so a release that leaves the lock free wakes it (at its
  // place, head_place_).
  enum : uint32_t { Free = 0, Held = 1, Sleepers = 2, Claimed = 4, Head_Asleep = 8 };

  // A marked waiter, on its own stack, in the marked line; linked and
  // unlinked under line_mutex_. Once a releaser has unlinked it, nobody but
  // the waiter touches it, so it may leave at once.
  struct Waiter {
    Waiter* next = nullptr;
    uint64_t ticket = 0;          // arrival order
    Clock::time_point due;        // when it has waited the bound
    Clock::time_point handed_at;  // set before granted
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
    std::atomic<uint64_t> contended{0}, sleeps{0}, wakes{0}, handovers{0}, overslept{0};
  };

  Place& Place_Of(const Waiter& w) { return places_[w.ticket % Place_Count]; }

  void Wake(Place& place) {
    place.word.fetch_add(1);
    rtl::WakeWordSleepers(place.word);
    counters_.wakes.fetch_add(1, std::memory_order_relaxed);
  }

  bool Marked_Waiter_Due() const {
    return marked_.load() > 0 && Clock::now().time_since_epoch().count() >= first_due_.load();
  }

  // Gives the lock, still held, to the first marked waiter, where it has
  // claimed the lock or waited the bound, and passes the next turn on;
  // false when neither holds, or the line is empty.
  bool Hand_Over() {
    std::unique_lock<std::mutex> line(line_mutex_);
    Waiter* w = head_.load();
    if (!w) {
      state_.fetch_and(~Claimed);
      return false;
    }
    const Clock::time_point now = Clock::now();
    if (!(state_.load() & Claimed) && now < w->due) return false;
    Unlink(w);
    state_.fetch_and(~(Claimed | Head_Asleep));
    Place& place = Place_Of(*w);
    Place* next_place = Pass_Next_Turn(now);
    w->handed_at = now;
    w->granted.store(true);
    line.unlock();
    counters_.handovers.fetch_add(1, std::memory_order_relaxed);
    Wake(place);
    if (next_place && next_place != &place) Wake(*next_place);
    return true;
  }

  // Passes the next turn on to the first in line, once the one before it has
  // left the line with the lock (under line_mutex_): claims it here for that
  // waiter where it has waited Claim_After already, else returns its place,
  // to be woken to claim it in time. Woken just to claim, it ran just before
  // the release that hands it the lock, one hold later, and a thread that
  // has just run on a busy processor is not run again at once when woken:
  // it waited for the running thread's slice, the lock idle.
  Place* Pass_Next_Turn(Clock::time_point now) {
    Waiter* next = head_.load();
    if (!next) return nullptr;
    if (now < next->due - Bound + Claim_After) return &Place_Of(*next);
    state_.fetch_or(Claimed);
    return nullptr;
  }

  // Under line_mutex_.
  void Unlink(Waiter* w) {
    if (head_.load() == w) {
      head_.store(w->next);
    } else {
      Waiter* p = head_.load();
      while (p->next != w) p = p->next;
      p->next = w->next;
    }
    marked_.fetch_sub(1);
    First_Due_Changed();
  }

  void First_Due_Changed() {
    Waiter* h = head_.load();
    first_due_.store(h ? h->due.time_since_epoch().count() : 0);
  }

  // Waits awake until the lock looks free; false after Spin_Limit, and at
  // once where another waiter is awake, where the holder and the waiters
  // outnumber the processors the process may use, or where the holder last
  // ran on this processor: there a waiter awake takes the processor that the
  // holder and its controller's peer need.
  bool Spin() {
    if (waiters_.load(std::memory_order_relaxed) + 1 > Processors()) return false;
    if (holder_processor_.load(std::memory_order_relaxed) == rtl::CurrentProcessor()) return false;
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
    if (!Wait_Until_Marked(since)) {
      const Short_Slice slice;
      Wait_Marked(ticket, since);
    }
    waiters_.fetch_sub(1);
  }

  // The calling thread on Marked_Slice while this lives, where its own slice
  // is longer.
  class Short_Slice {
   public:
    Short_Slice() : own_(rtl::ShortenThreadTimeSlice(std::chrono::nanoseconds(Marked_Slice).count())) {}
    ~Short_Slice() {
      if (own_) rtl::SetThreadTimeSlice(own_);
    }
    Short_Slice(const Short_Slice&) = delete;
    Short_Slice& operator=(const Short_Slice&) = delete;

   private:
    const uint64_t own_;
  };

  // As a futex lock's waiter for one sleep, or until Mark_After; true once
  // it has the lock.
  bool Wait_Until_Marked(Clock::time_point since) {
    if (Spin()) {
      uint32_t free = Free;
      if (state_.compare_exchange_strong(free, Held)) return true;
    }
    bool slept = false;
    for (;;) {
      uint32_t s = state_.load();
      // Taken with Sleepers, since other waiters may sleep: its release wakes one.
      if (s == Free) {
        if (state_.compare_exchange_strong(s, Held | Sleepers)) return true;
        continue;
      }
      if (slept) return false;
      if (!(s & Sleepers) && !state_.compare_exchange_strong(s, s | Sleepers)) continue;
      const Clock::duration left = since + Mark_After - Clock::now();
      if (left <= Clock::duration::zero()) return false;
      counters_.sleeps.fetch_add(1, std::memory_order_relaxed);
      rtl::SleepOnWord(state_, s | Sleepers, std::min<Clock::duration>(left, Sleep_Slice));
      slept = true;
    }
  }

  // Sets `bit` on the lock word for `me` (Claimed, or Head_Asleep with the
  // place its release is to wake), where `me` is still first in line and not
  // yet handed the lock, and the word still reads `s`. Under line_mutex_, as
  // hand-overs are: set just after its own hand-over (the word of a lock
  // handed over still reads held), a bit stood on the lock its setter then
  // held: a claim then had the release hand the lock to the next in line,
  // whether that one ran or not, and a wake request had it wake nobody, not
  // even a sleeper on the word.
  bool Set_While_First(const Waiter& me, uint32_t s, uint32_t bit, const Place* wake_at = nullptr) {
    std::lock_guard<std::mutex> line(line_mutex_);
    if (head_.load() != &me || me.granted.load()) return false;
    if (wake_at) head_place_.store(static_cast<uint32_t>(wake_at - places_.data()));
    return state_.compare_exchange_strong(s, s | bit);
  }

  // In the marked line, in arrival order, until handed the lock; the first
  // in line takes a free lock, or, from Claim_After on, claims a held one
  // (unless the hand-over before has claimed it for it) and sleeps until its
  // release hands the lock over.
  void Wait_Marked(uint64_t ticket, Clock::time_point since) {
    const Clock::time_point due = since + Bound;
    Waiter me;
    me.ticket = ticket;
    me.due = due;
    Place& place = Place_Of(me);
    {
      std::lock_guard<std::mutex> line(line_mutex_);
      Waiter* prev = nullptr;
      Waiter* at = head_.load();
      while (at && at->ticket < ticket) {
        prev = at;
        at = at->next;
      }
      me.next = at;
      if (prev)
        prev->next = &me;
      else
        head_.store(&me);
      marked_.fetch_add(1);
      First_Due_Changed();
    }
    Clock::time_point look_at{};
    std::thread::id woken_by{};        // the holder whose release is to wake the first in line
    Clock::time_point timed_out_at{};  // where the last sleep ran to its time-out, its end
    for (;;) {
      // Read before the looks below: a wake after them ends the sleep.
      const uint32_t word = place.word.load();
      if (me.granted.load()) {
        last_hand_over_ = me.handed_at;
        if (me.handed_at + Wake_Delay < timed_out_at)
          counters_.overslept.fetch_add(1, std::memory_order_relaxed);
        return;
      }
      if (head_.load() == &me) {
        uint32_t s = state_.load();
        if (s == Free) {
          if (!state_.compare_exchange_strong(s, Held | Sleepers)) continue;
          Place* next_place = nullptr;
          {
            std::lock_guard<std::mutex> line(line_mutex_);
            // Nobody hands a lock over while it is free: still in line, though
            // one that asked earlier may have joined ahead.
            Unlink(&me);
            next_place = Pass_Next_Turn(Clock::now());
          }
          // Nobody has woken this place: a next in line that shares it (its
          // ticket a multiple of Place_Count later) must be woken too.
          if (next_place) Wake(*next_place);
          return;
        }
        if (!(s & Claimed)) {
          const Clock::time_point now = Clock::now();
          if (now < since + Claim_After) {
            // The next release that leaves the lock free wakes this sleep,
            // once per look and holder: where the holder asks again at once,
            // a wake at every release cost a wake-up per call, each to find
            // the lock taken again; where it does not, a lock left free waited
            // for a look.
            const std::thread::id holder = owner_.load(std::memory_order_relaxed);
            if (now >= look_at || holder != woken_by) {
              woken_by = holder;
              look_at = std::min<Clock::time_point>(since + Claim_After, now + Claim_Look);
              if (!Set_While_First(me, s, Head_Asleep, &place)) {
                look_at = {};
                continue;
              }
            }
            counters_.sleeps.fetch_add(1, std::memory_order_relaxed);
            timed_out_at = rtl::SleepOnWord(place.word, word, look_at - now) ? look_at : Clock::time_point{};
            continue;
          }
          if (!Set_While_First(me, s, Claimed)) continue;
        }
      }
      counters_.sleeps.fetch_add(1, std::memory_order_relaxed);
      const Clock::time_point until = Clock::now() + Sleep_Slice;
      timed_out_at =
          rtl::SleepOnWord(place.word, word, Clock::duration(Sleep_Slice)) ? until : Clock::time_point{};
    }
  }

  std::atomic<uint32_t> state_{Free};
  std::atomic<uint64_t> waiters_{0};
  std::atomic<uint64_t> tickets_{0};
  std::atomic<std::thread::id> owner_{};
  std::atomic<int> holder_processor_{-1};
  int depth_ = 0;  // touched by the holder only

  std::mutex line_mutex_;
  std::atomic<Waiter*> head_{nullptr};  // the marked waiter that asked first
  std::atomic<uint64_t> marked_{0};
  // The first marked waiter's due time (as the clock's count; 0 with none),
  // so a release looks at the line only when a hand-over is due.
  std::atomic<Clock::rep> first_due_{0};
  std::atomic<int> spinners_{0};
  std::array<Place, Place_Count> places_;
  std::atomic<uint32_t> head_place_{0};  // where the first marked waiter sleeps
  Atomic_Counters counters_;
  static inline thread_local Clock::time_point last_hand_over_{};
};

}  // namespace jq
