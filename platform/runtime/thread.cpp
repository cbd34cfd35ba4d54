#include "platform/runtime/thread.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/runtime/exceptions.h"

namespace rtl {

namespace {
std::atomic<TThreadID> g_mainThread{0};

bool ApplyPriority(TThreadID tid, TThreadPriority priority) {
  static constexpr int kNiceStep[] = {19, 10, 5, 0, -5, -10, -20};
  errno = 0;
  const int base = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
  if (base == -1 && errno != 0) return false;
  const int nice = std::clamp(base + kNiceStep[priority], -20, 19);
  return ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
}
}  // namespace

TThreadID CurrentThreadID() { return static_cast<TThreadID>(::syscall(SYS_gettid)); }
void SetMainThread() { g_mainThread.store(CurrentThreadID()); }
bool IsMainThread() { return CurrentThreadID() == g_mainThread.load(); }

int UsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(CPU_COUNT(&set), 1);
}

int ProcessProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The first thread's id is the process's.
  if (::sched_getaffinity(::getpid(), sizeof set, &set) != 0) return UsableProcessorCount();
  return std::max(CPU_COUNT(&set), 1);
}

int CurrentProcessor() noexcept { return ::sched_getcpu(); }

namespace {
// The kernel's struct sched_attr (its first version, which every kernel
// with the call takes): the C library of Debian 12 declares neither it nor
// the calls.
struct SchedAttr {
  std::uint32_t size;
  std::uint32_t policy;
  std::uint64_t flags;
  std::int32_t nice;
  std::uint32_t priority;
  std::uint64_t runtime;  // the time slice, for the fair classes
  std::uint64_t deadline;
  std::uint64_t period;
};
constexpr std::uint64_t Reset_On_Fork = 0x01;

bool GetSchedAttr(SchedAttr& attr) noexcept {
  attr = {};
  return ::syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) == 0 &&
         (attr.policy == SCHED_OTHER || attr.policy == SCHED_BATCH);
}

bool SetSlice(SchedAttr attr, std::uint64_t nanoseconds) noexcept {
  attr.size = sizeof attr;
  attr.flags &= Reset_On_Fork;
  attr.runtime = nanoseconds;
  return ::syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
}
}  // namespace

std::uint64_t ThreadTimeSlice() noexcept {
  SchedAttr attr;
  return GetSchedAttr(attr) ? attr.runtime : 0;
}

bool SetThreadTimeSlice(std::uint64_t nanoseconds) noexcept {
  SchedAttr attr;
  return GetSchedAttr(attr) && SetSlice(attr, nanoseconds);
}

std::uint64_t ShortenThreadTimeSlice(std::uint64_t nanoseconds) noexcept {
  SchedAttr attr;
  if (!GetSchedAttr(attr) || attr.runtime <= nanoseconds) return 0;
  return SetSlice(attr, nanoseconds) ? attr.runtime : 0;
}

// The futex works on the atomic's own 32 bits.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

bool SleepOnWord(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                 std::chrono::nanoseconds timeout) noexcept {
  if (timeout <= std::chrono::nanoseconds::zero()) return true;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  timespec relative{};
  relative.tv_sec = static_cast<time_t>(seconds.count());
  relative.tv_nsec = static_cast<long>((timeout - seconds).count());
  // EAGAIN (the word changed), EINTR and ETIMEDOUT all send the caller back
  // to its own check, which is the answer it needs.
  return ::syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, expected, &relative, nullptr, 0) != 0 &&
         errno == ETIMEDOUT;
}

void WakeWordSleepers(const std::atomic<std::uint32_t>& word) noexcept {
  ::syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

bool WakeWordSleeper(const std::atomic<std::uint32_t>& word) noexcept {
  return ::syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0) > 0;
}

static_assert(sizeof(pthread_t) <= sizeof(unsigned long));

TThread::TThread(std::size_t stackSize) : stackSize_(stackSize) {}

TThread::~TThread() {
  if (started_ && !joined_) {
    Terminate();
    WaitFor();
  }
}

void TThread::Start() {
  if (started_) throw EThread(u"Thread already started");
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stackSize_ > 0) {
    const std::size_t min = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attr, stackSize_ < min ? min : stackSize_);
  }
  pthread_t t;
  const int rc = pthread_create(&t, &attr, &TThread::Entry, this);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    const std::uint32_t code = WinErrorFromErrno(rc);
    SetLastError(code);
    throw EThread(Format(u"Thread creation error: %s", {SysErrorMessage(code)}));
  }
  handle_ = static_cast<unsigned long>(t);
  started_ = true;
}

void* TThread::Entry(void* self) {
  auto* t = static_cast<TThread*>(self);
  t->id_.store(CurrentThreadID());
  if (t->priority_.load() != tpNormal) ApplyPriority(t->id_.load(), t->priority_.load());
  try {
    t->Execute();
  } catch (...) {
    t->fatal_ = std::current_exception();
  }
  if (t->OnTerminate) {
    try {
      t->OnTerminate(*t);
    } catch (...) {
      if (!t->fatal_) t->fatal_ = std::current_exception();
    }
  }
  t->finished_.store(true);
  return nullptr;
}

bool TThread::SetPriority(TThreadPriority Value) {
  priority_.store(Value);
  const TThreadID tid = id_.load();
  if (tid == 0 || finished_.load()) return true;
  return ApplyPriority(tid, Value);
}

int TThread::WaitFor() {
  if (started_ && !joined_) {
    pthread_join(static_cast<pthread_t>(handle_), nullptr);
    joined_ = true;
  }
  return returnValue_.load();
}

}  // namespace rtl
