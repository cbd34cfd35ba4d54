// One serial transaction over a pty against the simulated controller: through
// the library (JQ_Check) and as a plain client doing the same exchange on the
// same pty, side by side in alternating rounds (bench/rounds.h), unpaced and
// paced like a 115200 baud line.
//
// The plain client is the floor a serial client can reach: it writes the
// 13-byte request, then waits on the descriptor (poll) with the library's own
// reply time-out, 500 ms per wait, reads what came until 14 bytes are in,
// and checks the reply as the library does (head, command echo, tail,
// checksum). It drops nothing before its request and makes no other call;
// the library purges its queues before each attempt and asks for the queue's
// count as its receive does.
//
// The process pins itself to one core first (run it under taskset on two
// cores, a busy loop on each for the busy figure): with the simulator's
// thread on the same core, every exchange is the same pair of hand-overs.
// Paced, each exchange is also set beside the wire limit of 2.34 ms
// (27 bytes x 10 bits at 115200 baud; the simulator paces only its reply).
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "include/JQ_API.h"
#include "device_api/command.h"
#include "device_api/frames.h"
#include "tests/sim/sim.h"
#include "bench/pin_core.h"
#include "bench/rounds.h"

namespace {

constexpr double Wire_Limit_us = 27 * 10 * 1e6 / 115200.0;
constexpr int Reply_Timeout_ms = 500;

// The plain client's receive: wait on the descriptor, read what came.
bool Read_Exact(int fd, uint8_t* buf, size_t count, int timeout_ms) {
  size_t got = 0;
  while (got < count) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, timeout_ms) <= 0) return false;
    const ssize_t n = ::read(fd, buf + got, count - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool Plain_Exchange(int fd, const jq::TRequest_Frame& frame) {
  if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return false;
  uint8_t reply[jq::Reply_Frame_Size];
  if (!Read_Exact(fd, reply, sizeof reply, Reply_Timeout_ms)) return false;
  jq::TReply_Block block;
  return jq::Accept_Reply_Frame(frame, reply, sizeof reply, block) && block.Status == 0;
}

int Open_Raw(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  ::tcflush(fd, TCIOFLUSH);
  return fd;
}

// One case: the library and the plain client on one pty, `calls` exchanges a round.
void Run_Case(bool paced, int calls, int rounds) {
  jqsim::Controller sim;
  jqsim::PtyPort pty(sim, paced);
  JQ_Init();
  const int fd = Open_Raw(pty.slave_path());
  if (fd < 0 || JQ_Open_UART(pty.slave_path().c_str()) != 0 || JQ_Check() != 0) {
    std::printf("%s: no answer over the pty\n", paced ? "paced" : "unpaced");
    if (fd >= 0) ::close(fd);
    JQ_DeInit();
    return;
  }
  // JQ_Check sends the request of command 0, index 0, value 0: the plain client sends the same.
  const jq::TRequest_Frame frame = jq::Build_Request_Frame(jq::TCommand_Request{});
  int library_failures = 0, plain_failures = 0;
  auto us_per_call = [calls](bench::RoundClock::time_point start) {
    return bench::MsSince(start) * 1000.0 / calls;
  };
  std::vector<bench::Side> sides = {{"library",
                                     [&] {
                                       const auto start = bench::RoundClock::now();
                                       for (int i = 0; i < calls; ++i) library_failures += JQ_Check() != 0;
                                       const double us = us_per_call(start);
                                       sim.ClearLog();
                                       return us;
                                     }},
                                    {"plain poll+read", [&] {
                                       const auto start = bench::RoundClock::now();
                                       for (int i = 0; i < calls; ++i)
                                         plain_failures += !Plain_Exchange(fd, frame);
                                       const double us = us_per_call(start);
                                       sim.ClearLog();
                                       return us;
                                     }}};
  const std::vector<double> medians = bench::Alternate(sides, rounds);
  bench::PrintCase(std::string(paced ? "paced 115200 baud" : "unpaced") + ", us per exchange", sides, medians,
                   "us", "<= 1.1");
  if (paced)
    std::printf("  library %.2f x the wire limit, plain %.2f x\n", medians[0] / Wire_Limit_us,
                medians[1] / Wire_Limit_us);
  std::printf("  failures: library %d, plain %d\n", library_failures, plain_failures);
  ::close(fd);
  JQ_Close_UART();
  JQ_DeInit();
}

}  // namespace

int main() {
  // Before the simulator's threads start: they inherit the core.
  std::printf("serial exchange over a pty, library next to a plain client; pinned to core %d\n",
              PinToOneCore());
  const int rounds = bench::RoundsOr(15);
  bench::PrintMethod("JQ_Check's request, answered by the simulated controller", rounds);
  Run_Case(false, 400, rounds);
  Run_Case(true, 40, rounds);
  std::printf("load average at end: %.2f\n", bench::LoadAverage());
  return 0;
}
