// Many callers on the command lock: an export's command sequence reaches the
// controller unbroken, a running caller takes a free lock, and a waiter past
// the lock's bound is handed the lock in arrival order, so a healthy slot is
// not starved by silent neighbours.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "include/JQ_API.h"
#include "device_api/ticket_lock.h"
#include "tests/platform/net/posix_helpers.h"
#include "tests/sim/sim.h"

namespace {

using Clock = std::chrono::steady_clock;

class CommandLock : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(JQ_Init(), 0); }
  void TearDown() override {
    JQ_DeInit();
    jqsim::DetachAllHid();
  }
};

// Pins the calling thread to the first processor it may use.
void Pin_To_One_Processor() {
  cpu_set_t set;
  ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  int first = 0;
  while (!CPU_ISSET(first, &set)) ++first;
  CPU_ZERO(&set);
  CPU_SET(first, &set);
  ASSERT_EQ(::sched_setaffinity(0, sizeof set, &set), 0);
}

// The lock itself: one holder at a time and re-entrant, the threads on all
// processors or all on one (where the waiters awake must give way to the
// holder).
TEST(TicketLock, ExcludesAndReentersUnderContention) {
  for (const bool one_processor : {false, true}) {
    SCOPED_TRACE(one_processor ? "one processor" : "all processors");
    jq::Ticket_Lock lock;
    constexpr int Threads = 8, Rounds = 3000;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    long counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
      workers.emplace_back([&] {
        if (one_processor) Pin_To_One_Processor();
        for (int i = 0; i < Rounds; ++i) {
          std::lock_guard<jq::Ticket_Lock> outer(lock);
          if (inside.fetch_add(1) != 0) overlapped = true;
          {
            std::lock_guard<jq::Ticket_Lock> inner(lock);
            ++counter;
          }
          ++counter;
          inside.fetch_sub(1);
        }
      });
    for (auto& w : workers) w.join();
    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ(counter, 2L * Threads * Rounds);
    EXPECT_EQ(lock.Queue_Length(), 0u);
  }
}

// More callers than the lock has words to sleep on, with short holds and holds
// past the spin limit (so that waiters both spin and sleep), re-entered: no
// hold overlaps another, every caller gets all its turns, and no wait comes
// near a bound far above the holds queued before it. A wake-up lost anywhere
// shows here as a wait of the bound or a hang.
TEST(TicketLock, EveryCallerGetsItsTurnWithManySleepers) {
  for (const bool one_processor : {false, true}) {
    SCOPED_TRACE(one_processor ? "one processor" : "all processors");
    jq::Ticket_Lock lock;
    constexpr int Threads = 3 * 16, Rounds = 60;
    constexpr auto Long_Hold = std::chrono::microseconds(300);
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int64_t> worst_wait_ms{0};
    std::vector<int> turns(Threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
      workers.emplace_back([&, t] {
        if (one_processor) Pin_To_One_Processor();
        for (int i = 0; i < Rounds; ++i) {
          const auto asked = Clock::now();
          std::lock_guard<jq::Ticket_Lock> outer(lock);
          const int64_t waited =
              std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
          int64_t worst = worst_wait_ms.load();
          while (waited > worst && !worst_wait_ms.compare_exchange_weak(worst, waited)) {
          }
          if (inside.fetch_add(1) != 0) overlapped = true;
          if ((t + i) % 4 == 0) std::this_thread::sleep_for(Long_Hold);
          {
            std::lock_guard<jq::Ticket_Lock> inner(lock);
            ++turns[t];
          }
          inside.fetch_sub(1);
        }
      });
    for (auto& w : workers) w.join();
    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ(turns, std::vector<int>(Threads, Rounds));
    EXPECT_EQ(lock.Queue_Length(), 0u);
    // All the others' holds together take well under a second on an idle
    // machine; the bound leaves room for a starved one.
    EXPECT_LT(worst_wait_ms.load(), 30000);
  }
}

// Waits until `n` waiters of `lock` are marked, then a bound more: a bound
// has then passed for each of them, whatever the scheduler did meanwhile.
void Wait_Until_Due(const jq::Ticket_Lock& lock, uint64_t n) {
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  while (lock.Marked_Waiters() < n && Clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(lock.Marked_Waiters(), n);
  std::this_thread::sleep_for(jq::Ticket_Lock::Bound);
}

// Lines up `waiters` threads behind a held lock, one after another, holds it
// past the bound (so they all sleep, and each release hands the lock to the
// oldest) and returns the order they got it in.
std::vector<int> Order_Of_Sleepers(int waiters) {
  jq::Ticket_Lock lock;
  std::vector<int> order;
  std::vector<std::thread> threads;
  lock.lock();
  for (int i = 0; i < waiters; ++i) {
    threads.emplace_back([&, i] {
      std::lock_guard<jq::Ticket_Lock> guard(lock);
      order.push_back(i);
    });
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    while (lock.Queue_Length() < static_cast<uint64_t>(i + 1) && Clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(lock.Queue_Length(), static_cast<uint64_t>(i + 1));
  }
  Wait_Until_Due(lock, static_cast<uint64_t>(waiters));
  lock.unlock();
  for (auto& t : threads) t.join();
  return order;
}

// More sleepers than the lock has words to sleep on: those that share a word
// are woken together, and each must still wait for its own turn.
TEST(TicketLock, ServesManySleepersInArrivalOrder) {
  constexpr int Waiters = 40;
  std::vector<int> expected(Waiters);
  for (int i = 0; i < Waiters; ++i) expected[i] = i;
  EXPECT_EQ(Order_Of_Sleepers(Waiters), expected);
}

TEST(TicketLock, ServesInArrivalOrder) {
  const std::vector<int> expected{0, 1, 2, 3, 4, 5};
  EXPECT_EQ(Order_Of_Sleepers(6), expected);
}

// Two callers that ask again as soon as they release, with a CPU-bound loop
// beside them: a running caller takes the free lock at once, so without the
// bound the one that runs keeps it and the other waits until the scheduler
// happens to stop the first outside its hold. Each must get its turns, every
// wait within the bound plus the scheduler's slices (a loaded machine stretches
// those, hence the wide margin). On one busy core, and on all processors with
// the callers unpinned.
TEST(TicketLock, TwoCallersBesideABusyLoopEachGetTurnsWithinTheBound) {
  for (const bool one_core : {true, false}) {
    SCOPED_TRACE(one_core ? "one busy core" : "all processors, one busy loop");
    jq::Ticket_Lock lock;
    constexpr int Turns = 1000;
    constexpr auto Hold = std::chrono::microseconds(20);
    constexpr auto Margin = std::chrono::milliseconds(500);
    // Nothing waits without a time-out: a starved caller ends the run here.
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    std::atomic<bool> stop{false};
    std::atomic<int> turns[2] = {{0}, {0}};
    Clock::duration worst[2] = {};
    std::thread busy([&] {
      if (one_core) Pin_To_One_Processor();
      while (!stop.load(std::memory_order_relaxed)) rtl::SpinPause();
    });
    std::vector<std::thread> callers;
    for (int c = 0; c < 2; ++c)
      callers.emplace_back([&, c] {
        if (one_core) Pin_To_One_Processor();
        // Each goes on until both have their turns, so the other keeps
        // asking while a starved one waits.
        while ((turns[0].load() < Turns || turns[1].load() < Turns) && Clock::now() < give_up) {
          const auto asked = Clock::now();
          std::lock_guard<jq::Ticket_Lock> guard(lock);
          const auto got = Clock::now();
          worst[c] = std::max(worst[c], got - asked);
          ++turns[c];
          while (Clock::now() - got < Hold) rtl::SpinPause();
        }
      });
    for (auto& t : callers) t.join();
    stop = true;
    busy.join();
    for (int c = 0; c < 2; ++c) {
      EXPECT_GE(turns[c].load(), Turns) << "caller " << c << " starved";
      EXPECT_LE(worst[c], jq::Ticket_Lock::Bound + Margin)
          << "caller " << c << " waited "
          << std::chrono::duration_cast<std::chrono::milliseconds>(worst[c]).count() << " ms";
    }
    EXPECT_EQ(lock.Queue_Length(), 0u);
  }
}

// A holder that releases and asks again at once, as a silent slot's caller
// does after each time-out, does not keep the lock from a caller that waits:
// the release after the bound hands it over, and the holder waits its turn.
// The waiter learns when it was handed the lock: at that release, before it
// ran with it; a caller that takes a free lock learns of no hand-over.
TEST(TicketLock, ReleasingHolderHandsOverToAWaiterPastTheBound) {
  jq::Ticket_Lock lock;
  std::atomic<bool> waiter_done{false};
  Clock::time_point handed{}, waiter_ran{};
  lock.lock();
  std::thread waiter([&] {
    std::lock_guard<jq::Ticket_Lock> guard(lock);
    waiter_ran = Clock::now();
    handed = jq::Ticket_Lock::Last_Hand_Over();
    waiter_done = true;
  });
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  while (lock.Queue_Length() < 1 && Clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(lock.Queue_Length(), 1u);
  Wait_Until_Due(lock, 1);
  const Clock::time_point released = Clock::now();
  lock.unlock();
  lock.lock();  // waits for the waiter's turn: it was handed the lock
  EXPECT_TRUE(waiter_done.load());
  EXPECT_GE(lock.Count().handovers, 1u);
  EXPECT_EQ(lock.Count().overslept, 0u);  // the hand-over's wake ended its sleep
  EXPECT_GE(handed, released);
  EXPECT_LE(handed, waiter_ran);
  lock.unlock();
  waiter.join();

  std::thread([&] {
    std::lock_guard<jq::Ticket_Lock> guard(lock);
    EXPECT_EQ(jq::Ticket_Lock::Last_Hand_Over(), Clock::time_point{});
  }).join();
}

// A waiter handed the lock while the system keeps it from running learns the
// time of the hand-over, not the time it ran again: the load benchmark counts
// its wait up to the hand-over from that. The waiter is held in a signal
// handler from before the release until after it; it has claimed the lock by
// then, so until its hand-over it holds nothing the release needs.
TEST(TicketLock, AWaiterKeptFromRunningLearnsWhenItWasHandedTheLock) {
  jq::Ticket_Lock lock;
  Clock::time_point handed{};
  std::atomic<int> waiter_id{0};
  lock.lock();
  std::thread waiter([&] {
    waiter_id = testposix::CallerThreadId();
    std::lock_guard<jq::Ticket_Lock> guard(lock);
    handed = jq::Ticket_Lock::Last_Hand_Over();
  });
  Wait_Until_Due(lock, 1);
  // Past its claim time the waiter claims the lock as soon as it runs, then
  // sleeps until its hand-over.
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  while (!lock.Is_Claimed() && Clock::now() < give_up) {
    ASSERT_TRUE(testposix::WaitInFutex(waiter_id.load(), 10000));
    std::this_thread::yield();
  }
  ASSERT_TRUE(lock.Is_Claimed());
  ASSERT_TRUE(testposix::HoldInSignal(waiter.native_handle(), 10000));
  const Clock::time_point released = Clock::now();
  lock.unlock();
  const Clock::time_point release_returned = Clock::now();
  testposix::LetGo();
  waiter.join();
  EXPECT_EQ(lock.Count().handovers, 1u);
  EXPECT_GE(handed, released);
  EXPECT_LE(handed, release_returned);
}

// A waiter woken by a release that finds the lock taken again (its holder
// runs, and asked again at once) joins the marked line instead of sleeping on
// the lock word again; the holder's next release wakes it at most once more,
// as the first in line. Woken at every release, the waiter cost a wake-up per
// call until it was marked, and whenever it ran before the holder it took the
// lock from it. The waiter shares the holder's processor at the lowest
// priority, so the holder, which runs, takes the lock back before the waiter
// does.
TEST(TicketLock, AWaiterThatFindsTheLockTakenAfterAWakeJoinsTheMarkedLine) {
  // A round tells where the waiter slept on the lock word, lost the lock to
  // the holder and slept again, and no claim came meanwhile (a loaded machine
  // may run the waiter late): rounds go on until ten do.
  constexpr int Rounds = 10, Max_Rounds = 100;
  int told = 0;
  for (int round = 0; round < Max_Rounds && told < Rounds; ++round) {
    jq::Ticket_Lock lock;
    std::atomic<bool> holding{false}, waiter_held{false};
    std::atomic<int> waiter_id{0};
    bool asleep = false, on_the_word = false, asleep_again = false;
    uint64_t marked = 0;
    jq::Ticket_Lock::Counters before, after;
    std::thread holder([&] {
      Pin_To_One_Processor();
      lock.lock();
      holding = true;
      while (waiter_id.load() == 0) std::this_thread::yield();
      asleep = testposix::WaitInFutex(waiter_id.load(), 10000);
      on_the_word = asleep && lock.Marked_Waiters() == 0;
      const uint64_t sleeps = lock.Count().sleeps;
      lock.unlock();
      lock.lock();  // where the waiter took this release, after its turn
      const bool lost = !waiter_held.load();
      // Woken, the waiter stays in its system call until it runs: it has slept
      // again once its count of sleeps has moved, and it is in the call again.
      // The holder sleeps between looks to let the waiter, on its processor
      // at the lowest priority, run at all.
      const auto give_up = Clock::now() + std::chrono::seconds(10);
      while (lost && lock.Count().sleeps == sleeps && Clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      asleep_again = lost && lock.Count().sleeps > sleeps && testposix::WaitInFutex(waiter_id.load(), 10000);
      marked = lock.Marked_Waiters();
      // The wakes of the release itself: the waiter it wakes may take the lock
      // left free before the holder asks again (it is marked, and a marked
      // waiter takes a free lock), and the holder then waits in its turn and
      // is woken by the waiter's release, a wake that is not this release's.
      before = lock.Count();
      if (asleep_again) lock.unlock();
      after = lock.Count();
      if (asleep_again) lock.lock();
      lock.unlock();
    });
    std::thread waiter([&] {
      Pin_To_One_Processor();
      EXPECT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(testposix::CallerThreadId()), 19), 0);
      while (!holding.load()) std::this_thread::yield();
      waiter_id = testposix::CallerThreadId();
      std::lock_guard<jq::Ticket_Lock> guard(lock);
      waiter_held = true;
    });
    holder.join();
    waiter.join();
    ASSERT_TRUE(asleep) << "the waiter never slept";
    if (!on_the_word || !asleep_again || after.handovers != before.handovers) continue;
    ++told;
    EXPECT_EQ(marked, 1u) << "round " << round << ": the waiter went back to sleep on the lock word";
    EXPECT_LE(after.wakes - before.wakes, 1u)
        << "round " << round << ": the next release woke the waiter more than once";
  }
  EXPECT_GT(told, 0) << "no round had the waiter lose the lock to its holder";
}

// A signal ends a waiter's sleep without a release (its handler returns, and
// the sleep is not restarted): the waiter must take that for no turn at all,
// neither entering while the holder holds nor leaving the line, and still get
// the lock at the release. Interrupted every time it sleeps, on the lock word
// and in the marked line, before its claim and after it.
TEST(TicketLock, AWaiterInterruptedInItsSleepsWaitsOnAndGetsItsTurn) {
  jq::Ticket_Lock lock;
  std::atomic<int> waiter_id{0};
  std::atomic<bool> waiter_held{false};
  lock.lock();
  std::thread waiter([&] {
    waiter_id = testposix::CallerThreadId();
    std::lock_guard<jq::Ticket_Lock> guard(lock);
    waiter_held = true;
  });
  while (waiter_id.load() == 0) std::this_thread::yield();
  int interrupted = 0;
  bool claimed = false;
  // Past the claim, and a few sleeps of the claimant beyond it.
  bool entered = false, left_the_line = false;
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  for (; !(claimed && interrupted >= 20) && !entered && !left_the_line && Clock::now() < give_up;
       ++interrupted) {
    if (!testposix::WaitInFutex(waiter_id.load(), 10000)) break;
    const uint64_t sleeps = lock.Count().sleeps;
    testposix::Interrupt(waiter.native_handle());
    // Interrupted, the waiter looks at the lock and sleeps again, unless it
    // wrongly enters or leaves the line.
    while (lock.Count().sleeps == sleeps && !waiter_held.load() && lock.Queue_Length() == 1 &&
           Clock::now() < give_up)
      std::this_thread::yield();
    claimed = lock.Is_Claimed();
    entered = waiter_held.load();
    left_the_line = lock.Queue_Length() != 1;
  }
  EXPECT_FALSE(entered) << "the waiter entered while the holder held, after " << interrupted << " interrupts";
  EXPECT_FALSE(left_the_line) << "the waiter left the line after " << interrupted << " interrupts";
  EXPECT_TRUE(claimed) << "the waiter never claimed the lock, after " << interrupted << " interrupts";
  EXPECT_EQ(lock.Marked_Waiters(), 1u);
  lock.unlock();
  waiter.join();
  EXPECT_TRUE(waiter_held.load());
  EXPECT_EQ(lock.Queue_Length(), 0u);
  EXPECT_EQ(lock.Marked_Waiters(), 0u);
  EXPECT_FALSE(lock.Is_Claimed());
}

// Waits until `marked` waiters of `lock` are marked, the last of them (the
// thread `waiter_id`) asleep: marked, a waiter sleeps only on its place in the
// line.
void Wait_Until_Marked_And_Asleep(const jq::Ticket_Lock& lock, const std::atomic<int>& waiter_id,
                                  uint64_t marked = 1) {
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  while (lock.Marked_Waiters() < marked && Clock::now() < give_up) std::this_thread::yield();
  ASSERT_EQ(lock.Marked_Waiters(), marked);
  ASSERT_TRUE(testposix::WaitInFutex(waiter_id, 10000));
}

// A waiter in the marked line but not yet due sleeps, but the release that
// leaves the lock free wakes it, and it takes the lock before it would claim
// it. Left asleep to its claim (or to its bound), it took the lock only then,
// every round, and the lock stood free for several looks meanwhile; woken
// only by its own looks, the lock stood free until the next one.
TEST(TicketLock, AMarkedWaiterNotYetDueTakesALockLeftFree) {
  // A loaded machine may run the waiter late in many rounds: the rounds go on
  // until one is early enough, ten at least.
  constexpr int Rounds = 10, Max_Rounds = 300;
  int before_claim = 0;
  for (int round = 0; round < Max_Rounds && (round < Rounds || before_claim == 0); ++round) {
    jq::Ticket_Lock lock;
    lock.lock();
    std::atomic<int> waiter_id{0};
    Clock::time_point asked, got;
    std::thread waiter([&] {
      waiter_id = testposix::CallerThreadId();
      asked = Clock::now();
      lock.lock();
      got = Clock::now();
      lock.unlock();
    });
    ASSERT_NO_FATAL_FAILURE(Wait_Until_Marked_And_Asleep(lock, waiter_id));
    const jq::Ticket_Lock::Counters before = lock.Count();
    lock.unlock();
    const jq::Ticket_Lock::Counters after = lock.Count();
    waiter.join();
    // A waiter late enough to have claimed the lock is handed it instead.
    if (after.handovers == before.handovers) {
      EXPECT_EQ(after.wakes - before.wakes, 1u) << "round " << round << ": the release woke nobody";
    }
    // The waiter stamped its asking before it asked: a take at its claim or
    // later is never before this.
    if (got < asked + jq::Ticket_Lock::Claim_After) ++before_claim;
  }
  EXPECT_GT(before_claim, 0) << "the marked waiter slept to its claim beside a free lock";
}

// A marked waiter that runs claims the lock once it has waited Claim_After,
// not before (the holder keeps the lock until then, so it moves once per
// turn of the line, not once per call): the holder's next release hands it
// over, though the holder asks again at once and the waiter has not waited
// the bound. Without the claim, a caller that asks again at once kept the
// lock until the waiter was due, and the hand-over then went to a thread that
// might not run for a scheduler tick. The claimant sleeps once it has claimed,
// and the hand-over's wake is all that ends that sleep early: without it the
// claimant took the lock only at the sleep's time-out, the lock idle.
TEST(TicketLock, AMarkedWaiterClaimsTheNextReleaseBeforeTheBound) {
  constexpr int Rounds = 10, Max_Rounds = 300;
  int before_due = 0, woken = 0;
  for (int round = 0; round < Max_Rounds && (round < Rounds || before_due == 0 || woken == 0); ++round) {
    jq::Ticket_Lock lock;
    lock.lock();
    std::atomic<int> waiter_id{0};
    std::atomic<bool> waiter_had_it{false};
    std::atomic<Clock::rep> asked{0};
    Clock::time_point got;
    std::thread waiter([&] {
      waiter_id = testposix::CallerThreadId();
      asked = Clock::now().time_since_epoch().count();
      std::lock_guard<jq::Ticket_Lock> guard(lock);
      got = Clock::now();
      waiter_had_it = true;
    });
    ASSERT_NO_FATAL_FAILURE(Wait_Until_Marked_And_Asleep(lock, waiter_id));
    // The holder looks for the claim between short sleeps: woken, it runs at
    // once, where a holder that only yields beside a busy loop runs again at
    // the scheduler's next tick (4 ms apart on some systems), past the bound,
    // and the release it makes is that to a waiter due in every round.
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    while (!lock.Is_Claimed() && Clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    ASSERT_TRUE(lock.Is_Claimed());
    // The waiter stamped its asking before it asked, so this holds whatever
    // the scheduler did.
    EXPECT_GE(Clock::now() - Clock::time_point(Clock::duration(asked.load())), jq::Ticket_Lock::Claim_After)
        << "round " << round << ": claimed early";
    const Clock::time_point released = Clock::now();
    lock.unlock();
    lock.lock();
    EXPECT_TRUE(waiter_had_it.load()) << "round " << round << ": the holder went before the marked waiter";
    lock.unlock();
    waiter.join();
    const Clock::time_point asked_at{Clock::duration(asked.load())};
    if (released < asked_at + jq::Ticket_Lock::Bound) ++before_due;
    // The claim's sleep began at the claim at the earliest, so its time-out
    // ends no sooner than this.
    if (got < asked_at + jq::Ticket_Lock::Claim_After + jq::Ticket_Lock::Sleep_Slice) ++woken;
  }
  // On a machine too loaded to run the claimant within the bound, the
  // hand-over is that of a waiter due: some round must be before it.
  EXPECT_GT(before_due, 0);
  EXPECT_GT(woken, 0) << "the claimant slept to its time-out in every round, its hand-over lost";
}

// The hand-over to one waiter claims the next turn for the waiter after it
// where that one has waited Claim_After already, without waking it: woken
// just to claim, it ran just before the release that hands it the lock, and
// on a busy processor a thread that has just run is not run again at once
// when woken (the lock stood idle for the running thread's slice). Woken,
// it still gets its turn after the first, in arrival order.
TEST(TicketLock, AHandOverClaimsTheNextTurnForAWaiterPastItsClaimWithoutWakingIt) {
  jq::Ticket_Lock lock;
  lock.lock();
  std::atomic<bool> first_holds{false}, let_first_go{false};
  std::vector<int> order;
  std::vector<std::thread> waiters;
  std::array<std::atomic<int>, 2> waiter_ids{};
  for (int i = 0; i < 2; ++i) {
    std::atomic<int>& waiter_id = waiter_ids[static_cast<size_t>(i)];
    waiters.emplace_back([&, i] {
      waiter_ids[static_cast<size_t>(i)] = testposix::CallerThreadId();
      std::lock_guard<jq::Ticket_Lock> guard(lock);
      order.push_back(i);
      if (i == 0) {
        first_holds = true;
        first_holds.notify_all();
        let_first_go.wait(false);
      }
    });
    // Asleep in the lock, it has its place in the line: the first asks first.
    while (waiter_id.load() == 0) std::this_thread::yield();
    ASSERT_TRUE(testposix::WaitInFutex(waiter_id.load(), 10000));
    ASSERT_EQ(lock.Queue_Length(), static_cast<uint64_t>(i + 1));
  }
  ASSERT_NO_FATAL_FAILURE(Wait_Until_Due(lock, 2));
  const uint64_t wakes_before = lock.Count().wakes;
  lock.unlock();
  first_holds.wait(false);
  // Only the release above woke anyone since: the first waiter, handed the lock.
  EXPECT_EQ(lock.Count().wakes - wakes_before, 1u) << "the hand-over woke the next waiter too";
  EXPECT_TRUE(lock.Is_Claimed()) << "the next waiter's turn was not claimed";
  let_first_go = true;
  let_first_go.notify_all();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
  EXPECT_EQ(lock.Count().handovers, 2u);
}

// Where the waiter after the one handed the lock has not yet waited
// Claim_After, the hand-over leaves its turn open: the next release leaves
// the lock free for whoever runs (here that waiter, woken to look), and hands
// nothing over. Claimed for early, every marked waiter after a hand-over was
// handed the lock in strict arrival order, whether it ran or not. A round
// tells only where that release came before the waiter could have waited
// Claim_After; on a machine too busy for it the round is run again.
TEST(TicketLock, AHandOverLeavesTheNextTurnOpenForAWaiterNotYetPastItsClaim) {
  constexpr int Rounds = 3, Max_Rounds = 100;
  int told = 0;
  for (int round = 0; round < Max_Rounds && told < Rounds; ++round) {
    jq::Ticket_Lock lock;
    lock.lock();
    std::vector<int> order;
    Clock::time_point first_released{};
    std::thread first([&] {
      {
        std::lock_guard<jq::Ticket_Lock> guard(lock);
        order.push_back(0);
      }
      first_released = Clock::now();
    });
    ASSERT_NO_FATAL_FAILURE(Wait_Until_Due(lock, 1));
    // Stamped before the second asks: it cannot have waited Claim_After
    // before this plus Claim_After.
    const Clock::time_point second_asked = Clock::now();
    std::atomic<int> second_id{0};
    std::thread second([&] {
      second_id = testposix::CallerThreadId();
      std::lock_guard<jq::Ticket_Lock> guard(lock);
      order.push_back(1);
    });
    ASSERT_NO_FATAL_FAILURE(Wait_Until_Marked_And_Asleep(lock, second_id, 2));
    lock.unlock();
    first.join();
    second.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1})) << "round " << round;
    if (first_released >= second_asked + jq::Ticket_Lock::Claim_After) continue;
    ++told;
    EXPECT_EQ(lock.Count().handovers, 1u)
        << "round " << round << ": the second waiter's turn was claimed for it early";
  }
  EXPECT_GT(told, 0) << "no release came before the second waiter's claim time";
}

// A marked waiter waits on a short time slice: its claim and its hand-over
// wake it on a processor that may be busy, where with the default slice (some
// milliseconds) it ran only once the busy thread's slice had ended, and the
// lock stood idle all that time. It holds the lock on its own slice again.
TEST(TicketLock, AMarkedWaiterWaitsOnAShortSliceAndHoldsOnItsOwn) {
  if (rtl::ThreadTimeSlice() == 0) GTEST_SKIP() << "the system keeps no time slice per thread";
  jq::Ticket_Lock lock;
  lock.lock();
  std::atomic<int> waiter_id{0};
  uint64_t own = 0, holding = 0;
  std::thread waiter([&] {
    own = rtl::ThreadTimeSlice();
    waiter_id = testposix::CallerThreadId();
    std::lock_guard<jq::Ticket_Lock> guard(lock);
    holding = rtl::ThreadTimeSlice();
  });
  ASSERT_NO_FATAL_FAILURE(Wait_Until_Marked_And_Asleep(lock, waiter_id));
  const long long waiting = testposix::ThreadTimeSlice(waiter_id);
  lock.unlock();
  waiter.join();
  if (waiting >= 0) {
    EXPECT_EQ(waiting, std::chrono::nanoseconds(jq::Ticket_Lock::Marked_Slice).count())
        << "own slice " << own;
  }
  EXPECT_EQ(holding, own);
}

// What the application set on its thread is the thread's again from the hold
// on: a slice of its own exactly (not the system's default), its class, its
// nice value and its reset-on-fork flag.
TEST(TicketLock, AMarkedWaiterHoldsWithItsThreadsOwnScheduling) {
  if (rtl::ThreadTimeSlice() == 0) GTEST_SKIP() << "the system keeps no time slice per thread";
  struct Case {
    const char* what;
    int policy;
    int nicer;
    uint64_t slice;
  };
  const Case cases[] = {
      {"a slice of its own", SCHED_OTHER, 0, 5'000'000},
      {"a higher nice value", SCHED_OTHER, 3, 0},
      {"the batch class", SCHED_BATCH, 0, 0},
      {"reset on fork", SCHED_OTHER | SCHED_RESET_ON_FORK, 0, 0},
  };
  using Scheduling = std::tuple<int, int, uint64_t>;  // class and flag, nice, slice
  for (const Case& c : cases) {
    jq::Ticket_Lock lock;
    lock.lock();
    std::atomic<int> waiter_id{0};
    Scheduling own{}, holding{}, after{};
    std::thread waiter([&] {
      const id_t self = static_cast<id_t>(testposix::CallerThreadId());
      const sched_param param{};
      EXPECT_EQ(::sched_setscheduler(0, c.policy, &param), 0) << c.what;
      if (c.nicer) {
        EXPECT_EQ(::setpriority(PRIO_PROCESS, self, ::getpriority(PRIO_PROCESS, self) + c.nicer), 0);
      }
      if (c.slice) {
        EXPECT_TRUE(rtl::SetThreadTimeSlice(c.slice)) << c.what;
      }
      const auto now = [&] {
        return Scheduling{::sched_getscheduler(0), ::getpriority(PRIO_PROCESS, self), rtl::ThreadTimeSlice()};
      };
      own = now();
      waiter_id = static_cast<int>(self);
      {
        std::lock_guard<jq::Ticket_Lock> guard(lock);
        holding = now();
      }
      after = now();
    });
    ASSERT_NO_FATAL_FAILURE(Wait_Until_Marked_And_Asleep(lock, waiter_id)) << c.what;
    lock.unlock();
    waiter.join();
    EXPECT_EQ(holding, own) << c.what;
    EXPECT_EQ(after, own) << c.what;
  }
}

// Two sleepers past the bound behind a holder: its release hands the lock to
// the first, and the first's release to the second, although the first asks
// again at once and runs while the second sleeps.
TEST(TicketLock, SleepersPastTheBoundGetTheirTurnsBeforeACallerAsksAgain) {
  jq::Ticket_Lock lock;
  std::mutex order_mutex;
  std::vector<int> order;
  const auto record = [&](int who) {
    std::lock_guard<std::mutex> guard(order_mutex);
    order.push_back(who);
  };
  const auto wait_for_line = [&](uint64_t n) {
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    while (lock.Queue_Length() < n && Clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(lock.Queue_Length(), n);
  };
  lock.lock();
  std::thread first([&] {
    lock.lock();
    record(1);
    lock.unlock();
    lock.lock();
    record(1);
    lock.unlock();
  });
  wait_for_line(1);
  std::thread second([&] {
    std::lock_guard<jq::Ticket_Lock> guard(lock);
    record(2);
  });
  wait_for_line(2);
  Wait_Until_Due(lock, 2);
  lock.unlock();
  first.join();
  second.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(lock.Queue_Length(), 0u);
  EXPECT_EQ(lock.Marked_Waiters(), 0u);
}

// Two threads run three-axis line moves (count, three axes, three targets, start:
// eight commands) on one slot; the controller must see each move whole.
TEST_F(CommandLock, MultiCommandExportsAreNotInterleaved) {
  jqsim::Controller sim;
  jqsim::TcpListener listener(sim);
  ASSERT_EQ(JQ_M_Open_Net(0, 127, 0, 0, 1, listener.port()), 0);
  sim.ClearLog();
  constexpr int Runs = 60;
  std::atomic<int> failures{0};
  auto mover = [&](uint16_t line) {
    const int32_t axes[3] = {0, 1, 2};
    const int32_t targets[3] = {100 * (line + 1), 200 * (line + 1), 300 * (line + 1)};
    for (int i = 0; i < Runs; ++i)
      if (JQ_M_Set_Axis_Line_X_Run_Rel(0, line, 3, axes, targets) != 0) ++failures;
  };
  std::thread a(mover, 0), b(mover, 1);
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
  const auto log = sim.Log();
  ASSERT_EQ(log.size(), 2u * Runs * 8);
  const uint16_t sequence[8] = {194, 190, 190, 190, 192, 192, 192, 134};
  for (size_t run = 0; run < log.size() / 8; ++run) {
    const uint16_t line = log[run * 8].index & 0xFF;
    for (size_t k = 0; k < 8; ++k) {
      const auto& r = log[run * 8 + k];
      ASSERT_EQ(r.code, sequence[k]) << "run " << run << " command " << k << " came from another move";
      ASSERT_EQ(r.index & 0xFF, line) << "run " << run << " command " << k << " belongs to the other thread";
    }
  }
}

// One healthy slot beside silent ones: each of its calls waits at most for the
// exchanges queued before it, one per silent caller. The order is read from
// the simulators' arrival times, which a loaded machine stretches but does not
// reorder; the wall time is only held to a bound far above a fair wait.
TEST_F(CommandLock, HealthySlotWaitsOneExchangePerSilentCaller) {
  constexpr int Silent = 5;
  constexpr int USB_Timeout_ms = 500;
  std::vector<std::unique_ptr<jqsim::Controller>> sims;
  for (int slot = 0; slot <= Silent; ++slot) {
    sims.push_back(std::make_unique<jqsim::Controller>());
    jqsim::HidDeviceInfo info;
    info.path = "dev-" + std::to_string(slot);
    jqsim::AttachHid(info, *sims.back());
  }
  for (int slot = 0; slot <= Silent; ++slot) ASSERT_EQ(JQ_M_Open_USB(slot), 0);
  for (int slot = 1; slot <= Silent; ++slot) sims[slot]->SetFault({jqsim::FaultKind::Silence});

  std::atomic<bool> stop{false};
  std::vector<std::thread> silent;
  for (int slot = 1; slot <= Silent; ++slot)
    silent.emplace_back([&stop, slot] {
      while (!stop) JQ_M_Check(slot);
    });
  // The silent callers queue up: each has sent a request.
  for (int slot = 1; slot <= Silent; ++slot) ASSERT_TRUE(sims[slot]->WaitForRequests(1));

  for (int call = 0; call < 3; ++call) {
    const uint64_t start_us = jqsim::MonotonicUs();
    const auto start = Clock::now();
    const int32_t result = JQ_M_Check(0);
    const int64_t waited_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    const jqsim::LoggedRequest asked = sims[0]->Log().back();
    // Where the call failed, the simulator tells a reply lost from one the
    // reader took only after the time-out (a reader that did not run).
    const std::string reply =
        asked.replied_us
            ? std::to_string((asked.replied_us - asked.received_us) / 1000) + " ms after its request"
            : std::string("never");
    EXPECT_EQ(result, 0) << "call " << call << " failed after " << waited_ms
                         << " ms; the reader took its reply " << reply;
    EXPECT_LE(waited_ms, 4 * Silent * USB_Timeout_ms)
        << "call " << call << ": the healthy slot waited far beyond its turn";
    for (int slot = 1; slot <= Silent; ++slot) {
      int went_first = 0;
      for (const jqsim::LoggedRequest& r : sims[slot]->Log())
        went_first += r.received_us >= start_us && r.received_us < asked.received_us;
      EXPECT_LE(went_first, 1) << "call " << call << ": silent slot " << slot << " went " << went_first
                               << " times before the healthy slot's request (" << waited_ms
                               << " ms after it asked)";
    }
  }
  stop = true;
  for (auto& t : silent) t.join();
}

}  // namespace
