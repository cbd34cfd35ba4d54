#include "tests/platform/net/posix_helpers.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <signal.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>

namespace testposix {
int MoveAbove(int fd, int min) {
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, min);
  if (high >= 0) close(fd);
  return high;
}
long RaiseDescriptorLimit(long want) {
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  if (static_cast<long>(lim.rlim_cur) < want) {
    lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, static_cast<rlim_t>(want));
    setrlimit(RLIMIT_NOFILE, &lim);
    getrlimit(RLIMIT_NOFILE, &lim);
  }
  return static_cast<long>(lim.rlim_cur);
}
bool KeepAliveSettings(int fd, bool& on, int& idleSeconds, int& intervalSeconds) {
  int enabled = 0;
  socklen_t len = sizeof enabled;
  if (getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &enabled, &len) != 0) return false;
  on = enabled != 0;
  len = sizeof idleSeconds;
  if (getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, &len) != 0) return false;
  len = sizeof intervalSeconds;
  return getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, &len) == 0;
}
std::string NodeName() {
  utsname u{};
  uname(&u);
  return u.nodename;
}
void DefaultSigPipe() { signal(SIGPIPE, SIG_DFL); }
void SleepMs(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }
}  // namespace testposix

#include <arpa/inet.h>
#include <dirent.h>
#include <sched.h>
#include <sys/ioctl.h>

#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace testposix {
int ListenLoopback(int backlog, int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(addr.sin_port);
  return fd;
}
int AcceptWithin(int listener, int timeoutMs) {
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return -1;
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}
bool SendAll(int fd, const void* data, int size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = send(fd, p, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<int>(n);
  }
  return true;
}
int ReceiveWithin(int fd, void* data, int size, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return 0;
  return static_cast<int>(recv(fd, data, static_cast<size_t>(size), 0));
}
void CloseFd(int fd) {
  if (fd >= 0) close(fd);
}
void CloseWithReset(int fd) {
  linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  close(fd);
}
int ThreadCount() {
  int count = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++count;
    closedir(d);
  }
  return count;
}
int ConnectPending(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  return fd;
}

namespace {
// Looks at `ready` until it holds or timeoutMs passed.
template <class F>
bool WaitUntil(int timeoutMs, F ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    sched_yield();
  }
  return true;
}
bool Info(int fd, tcp_info& info) {
  socklen_t len = sizeof info;
  return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0;
}
}  // namespace
bool WaitAcceptQueueFull(int listener, int timeoutMs) {
  // For a listening socket the system reports the accept queue's length as
  // unacked and its limit as sacked; it drops handshakes above the limit.
  return WaitUntil(timeoutMs, [listener] {
    tcp_info info{};
    return Info(listener, info) && info.tcpi_unacked > info.tcpi_sacked;
  });
}
bool WaitUnread(int fd, int count, int timeoutMs) {
  return WaitUntil(timeoutMs, [fd, count] {
    int unread = 0;
    return ioctl(fd, FIONREAD, &unread) == 0 && unread >= count;
  });
}
bool WaitNotEstablished(int fd, int timeoutMs) {
  return WaitUntil(timeoutMs, [fd] {
    tcp_info info{};
    return !Info(fd, info) || info.tcpi_state != TCP_ESTABLISHED;
  });
}
int CallerThreadId() { return static_cast<int>(syscall(SYS_gettid)); }
namespace {
// Waits until that thread is inside a system call for which `is` holds.
template <class F>
bool WaitInCall(int threadId, int timeoutMs, F is) {
  const std::string path = "/proc/self/task/" + std::to_string(threadId) + "/syscall";
  return WaitUntil(timeoutMs, [&path, &is] {
    std::ifstream in(path);
    long number = -1;
    return (in >> number) && is(number);
  });
}
}  // namespace
bool WaitInConnect(int threadId, int timeoutMs) {
  return WaitInCall(threadId, timeoutMs, [](long number) { return number == SYS_connect; });
}
bool WaitInPoll(int threadId, int timeoutMs) {
  return WaitInCall(threadId, timeoutMs, [](long number) {
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
    return number == SYS_ppoll;
  });
}
bool WaitInReceive(int threadId, int timeoutMs) {
  return WaitInCall(threadId, timeoutMs,
                    [](long number) { return number == SYS_recvfrom || number == SYS_recvmsg; });
}
bool WaitInFutex(int threadId, int timeoutMs) {
  return WaitInCall(threadId, timeoutMs, [](long number) { return number == SYS_futex; });
}
long long ThreadTimeSlice(int threadId) {
  std::ifstream in("/proc/self/task/" + std::to_string(threadId) + "/sched");
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':');
    if (line.rfind("se.slice ", 0) == 0 && colon != std::string::npos)
      return std::stoll(line.substr(colon + 1));
  }
  return -1;
}
namespace {
void IgnoreInterrupt(int) {}
}  // namespace
void Interrupt(unsigned long pthread) {
  struct sigaction action {};
  action.sa_handler = IgnoreInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART
  sigaction(SIGUSR2, &action, nullptr);
  pthread_kill(static_cast<pthread_t>(pthread), SIGUSR2);
}
namespace {
std::atomic<bool> g_held{false}, g_let_go{false};
void HoldUntilLetGo(int) {
  g_held = true;
  const timespec tick{0, 100000};
  while (!g_let_go) nanosleep(&tick, nullptr);
  g_held = false;
}
}  // namespace
bool HoldInSignal(unsigned long pthread, int timeoutMs) {
  g_let_go = false;
  struct sigaction action {};
  action.sa_handler = HoldUntilLetGo;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGUSR1, &action, nullptr);
  pthread_kill(static_cast<pthread_t>(pthread), SIGUSR1);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!g_held && std::chrono::steady_clock::now() < give_up) SleepMs(1);
  return g_held;
}
void LetGo() { g_let_go = true; }
}  // namespace testposix
