// A barging futex lock with a starvation bound, as the simpler peer of the
// library's lock: a running caller takes a free lock at once; a waiter spins
// briefly (one at a time), then sleeps on a futex word; a release wakes a
// sleeper only when no waiter is awake; and a release whose oldest waiter has
// waited past the bound hands the lock to it directly, so nobody barges past a
// starving waiter. The oldest wakes itself when it reaches the bound, so the
// hand-over usually finds it running. Re-entrant, like the library's lock.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/runtime/thread.h"

namespace bench {

class Barging_Lock {
 public:
  static constexpr std::chrono::milliseconds Bound{10};
  static constexpr std::chrono::microseconds Spin_Limit{60};
  // How long a waiter past the bound waits awake for its hand-over.
  static constexpr std::chrono::milliseconds Starving_Spin_Limit{2};
  static constexpr std::chrono::milliseconds Sleep_Slice{20};

  std::atomic<uint64_t> sleeps{0}, wakes{0}, handovers{0};

  void lock() {
    const std::thread::id self = std::this_thread::get_id();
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
      if (waiters_.load() == 0) return;
      std::unique_lock<std::mutex> line(line_mutex_);
      Wake_One(line);
      return;
    }
    std::unique_lock<std::mutex> line(line_mutex_);
    Waiter* oldest = head_;
    if (oldest && Clock::now() - oldest->since >= Bound) {
      Hand_Over(*oldest, line);
      return;
    }
    locked_.store(0);
    Wake_One(line);
  }

  uint64_t Queue_Length() const { return waiters_.load(); }

 private:
  using Clock = std::chrono::steady_clock;

  struct Waiter {
    Waiter* prev = nullptr;
    Waiter* next = nullptr;
    Clock::time_point since;
    uint64_t place = 0;
    bool awake = true;  // under line_mutex_
    std::atomic<bool> granted{false};
  };
  struct alignas(64) Place {
    std::atomic<uint32_t> word{0};
  };
  static constexpr size_t Place_Count = 16;

  Place& Place_Of(const Waiter& w) { return places_[w.place % Place_Count]; }

  bool Try_Take() {
    uint32_t free = 0;
    return locked_.load(std::memory_order_relaxed) == 0 && locked_.compare_exchange_strong(free, 1);
  }

  void Wake(Place& place) {
    place.word.fetch_add(1);
    rtl::WakeWordSleepers(place.word);
    wakes.fetch_add(1, std::memory_order_relaxed);
  }

  void Unlink(Waiter& w) {
    if (w.prev)
      w.prev->next = w.next;
    else
      head_.store(w.next);
    (w.next ? w.next->prev : tail_) = w.prev;
    if (w.awake) --awake_;
    waiters_.fetch_sub(1);
  }

  void Hand_Over(Waiter& w, std::unique_lock<std::mutex>& line) {
    Unlink(w);
    const bool was_awake = w.awake;
    Place& place = Place_Of(w);
    w.granted.store(true);
    handovers.fetch_add(1, std::memory_order_relaxed);
    // The next oldest, if past the bound too, is woken to be running at the
    // next release.
    Waiter* next = head_;
    Place* next_place = nullptr;
    if (next && !next->awake && Clock::now() - next->since >= Bound) {
      next->awake = true;
      ++awake_;
      next_place = &Place_Of(*next);
    }
    line.unlock();
    if (!was_awake) Wake(place);
    if (next_place && next_place != &place) Wake(*next_place);
  }

  void Wake_One(std::unique_lock<std::mutex>& line) {
    if (awake_ > 0) return;
    Waiter* w = head_;
    while (w && w->awake) w = w->next;
    if (!w) return;
    w->awake = true;
    ++awake_;
    Place& place = Place_Of(*w);
    line.unlock();
    Wake(place);
  }

  // True when granted or the lock looks free.
  bool Spin(Waiter& me, bool starving) {
    if (!starving && spinners_.fetch_add(1) >= 1) {
      spinners_.fetch_sub(1);
      return false;
    }
    const Clock::time_point until =
        Clock::now() + (starving ? Clock::duration(Starving_Spin_Limit) : Clock::duration(Spin_Limit));
    bool turn = false;
    for (;;) {
      for (int i = 0; i < 64 && !turn; ++i) {
        turn = me.granted.load(std::memory_order_relaxed) || locked_.load(std::memory_order_relaxed) == 0;
        if (!turn) rtl::SpinPause();
      }
      if (turn || Clock::now() >= until) break;
    }
    if (!starving) spinners_.fetch_sub(1);
    return turn;
  }

  void Wait_Turn() {
    Waiter me;
    me.since = Clock::now();
    {
      std::lock_guard<std::mutex> line(line_mutex_);
      me.place = next_place_++;
      me.prev = tail_;
      if (tail_)
        tail_->next = &me;
      else
        head_.store(&me);
      tail_ = &me;
      ++awake_;
      waiters_.fetch_add(1);
    }
    static const bool spinning_pays = rtl::ProcessProcessorCount() > 1;
    for (;;) {
      if (me.granted.load()) return;
      if (Try_Take()) {
        std::lock_guard<std::mutex> line(line_mutex_);
        Unlink(me);
        return;
      }
      const Clock::time_point now = Clock::now();
      // Past the bound the lock comes by hand-over (a release does not set it
      // free then), which the oldest waits for awake; the others sleep.
      const bool starving = now - me.since >= Bound;
      if (spinning_pays && (!starving || head_.load() == &me) && Spin(me, starving)) continue;
      Place& place = Place_Of(me);
      uint32_t word = 0;
      {
        std::lock_guard<std::mutex> line(line_mutex_);
        if (me.granted.load()) return;
        if (locked_.load() == 0) continue;
        me.awake = false;
        --awake_;
        word = place.word.load();
      }
      sleeps.fetch_add(1, std::memory_order_relaxed);
      // Wake at the bound, to be running for the hand-over then.
      Clock::duration timeout = Sleep_Slice;
      if (!starving) timeout = std::min<Clock::duration>(timeout, me.since + Bound - now);
      rtl::SleepOnWord(place.word, word, timeout);
      std::lock_guard<std::mutex> line(line_mutex_);
      if (!me.granted.load() && !me.awake) {
        me.awake = true;
        ++awake_;
      }
    }
  }

  std::atomic<uint32_t> locked_{0};
  std::atomic<uint64_t> waiters_{0};
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;
  std::mutex line_mutex_;
  std::atomic<Waiter*> head_{nullptr};  // changed under line_mutex_
  Waiter* tail_ = nullptr;
  int awake_ = 0;
  std::atomic<int> spinners_{0};
  uint64_t next_place_ = 0;
  std::array<Place, Place_Count> places_;
};

}  // namespace bench
