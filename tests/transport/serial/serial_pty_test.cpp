// TSyncSerial over the termios backend, on a pty pair whose master the test drives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "transport/serial/sync_serial.h"

namespace {

using jq::TSyncSerial;
namespace ser = platform::serial;

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[128];
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios t{};
    ::tcgetattr(master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master, TCSANOW, &t);
    // The slave stays open so that the master never reads a hang-up between opens.
    keep_slave = slave;
    path = name;
    port.OpenPort(path);
    ASSERT_EQ(port.LastErrorCode(), 0) << port.LastErrorText();
    port.ConfigurePort(115200, 8, 'N', 0, false, false);
    ASSERT_EQ(port.LastErrorCode(), 0) << port.LastErrorText();
  }
  void TearDown() override {
    port.ClosePort();
    if (keep_slave >= 0) ::close(keep_slave);
    if (master >= 0) ::close(master);
  }

  void MasterWrite(const std::string& bytes) {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string MasterRead(size_t count, int timeout_ms = 10000) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(master, buf, std::min(sizeof buf, count - out.size()));
      if (n > 0) out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  int master = -1, keep_slave = -1;
  std::string path;
  TSyncSerial port;
};

TEST_F(PtyTest, LineStateReadsBackExactlyAndReachesTermios) {
  ser::DCB set = port.DeviceControl();
  port.ReadDeviceControl();
  EXPECT_EQ(std::memcmp(&set, &port.DeviceControl(), sizeof set), 0);
  EXPECT_EQ(port.DeviceControl().Flags, 0x1011u);
  termios t{};
  ::tcgetattr(keep_slave, &t);
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);

  port.ConfigurePort(9600, 7, 'E', 2, true, false);
  ASSERT_EQ(port.LastErrorCode(), 0) << port.LastErrorText();
  set = port.DeviceControl();
  port.ReadDeviceControl();
  EXPECT_EQ(std::memcmp(&set, &port.DeviceControl(), sizeof set), 0);
  EXPECT_EQ(port.DeviceControl().ByteSize, 7);
  EXPECT_EQ(port.DeviceControl().Parity, 2);
  // A pty forces eight bits without parity in the kernel; speed and stop bits stay.
  ::tcgetattr(keep_slave, &t);
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(t.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
}

TEST_F(PtyTest, UnsupportedSettingsAreRefusedAndNothingChanges) {
  const ser::DCB before = port.DeviceControl();
  // Any rate above zero runs (termios2); zero is no rate.
  port.ConfigurePort(0, 8, 'N', 0, false, false);
  EXPECT_EQ(port.LastErrorCode(), 87);
  port.ConfigurePort(115200, 9, 'N', 0, false, false);
  EXPECT_EQ(port.LastErrorCode(), 87);
  port.ReadDeviceControl();
  EXPECT_EQ(std::memcmp(&before, &port.DeviceControl(), sizeof before), 0);
}

TEST_F(PtyTest, SecondOpenOfTheSameDeviceIsRefused) {
  TSyncSerial other;
  other.OpenPort(path);
  EXPECT_EQ(other.LastErrorCode(), 5);
  EXPECT_EQ(other.Handle(), ser::Invalid_Handle);
  port.ClosePort();
  other.OpenPort(path);
  EXPECT_EQ(other.LastErrorCode(), 0);
  EXPECT_TRUE(other.PortOpen());
}

TEST(PtyOpen, MissingDeviceReportsTheSystemError) {
  TSyncSerial port;
  port.OpenPort("/dev/pts/does-not-exist");
  EXPECT_EQ(port.LastErrorCode(), 2);
  EXPECT_EQ(port.LastErrorText(), "The system cannot find the file specified.");
  EXPECT_EQ(port.Handle(), ser::Invalid_Handle);
  EXPECT_FALSE(port.PortOpen());
}

TEST_F(PtyTest, BytesPassUnchangedBothWays) {
  // Flow-control and line-end bytes must not be eaten or translated.
  const std::string frame("\xAA\x55\x03\x0A\x0D\x11\x13\x00\xFF\x7F\x0D\xCC\x33", 13);
  EXPECT_EQ(port.SendBytes(frame.data(), 13), 13);
  EXPECT_EQ(MasterRead(13), frame);

  MasterWrite(frame + std::string("\x11\x13\x0A\x0D\x03\x00\x01", 7));
  char buf[14];
  EXPECT_EQ(port.ReceiveExact(buf, 14, 500), 14);
  EXPECT_EQ(std::string(buf, 13), frame);
  EXPECT_EQ(port.LineBuffer, std::string("\x13\x0A\x0D\x03\x00\x01", 6));
  port.PurgePort();
  EXPECT_EQ(port.PendingInputCount(), 0);
}

TEST_F(PtyTest, PurgeDiscardsWhatTheDriverHolds) {
  MasterWrite("stale bytes");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (port.InputQueueCount() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_GT(port.InputQueueCount(), 0);
  port.PurgePort();
  EXPECT_EQ(port.InputQueueCount(), 0);
  char buf[4];
  EXPECT_EQ(port.ReceiveExact(buf, 4, 30), 0);
  EXPECT_EQ(port.LastErrorCode(), 9997);
}

// Six pieces 250 ms apart against a one-second time-out: each gap is far
// inside it, the whole far beyond it.
// Measures time: ten chunks 250 ms apart take 2.25 s at least, more than the
// 2 s time-out, while each gap stays far below it (a writer would have to be
// held up seven times its pause to break the per-wait case).
TEST_F(PtyTest, TricklingDataAndInterPacketTimeout) {
  constexpr int Chunks = 10, Wanted = 3 * Chunks - 1;
  for (bool per_wait : {true, false}) {
    port.PurgePort();
    port.InterPacketTimeout = per_wait;
    std::thread writer([&] {
      for (int i = 0; i < Chunks; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const std::string chunk(3, static_cast<char>('a' + i));
        if (::write(master, chunk.data(), chunk.size()) != 3) return;
      }
    });
    char buf[Wanted];
    const int32_t n = port.ReceiveExact(buf, Wanted, 2000);
    writer.join();
    if (per_wait) {
      EXPECT_EQ(n, Wanted);
      EXPECT_EQ(std::string(buf, Wanted), "aaabbbcccdddeeefffggghhhiiijj");
      EXPECT_EQ(port.LastErrorCode(), 0);
    } else {
      EXPECT_LT(n, Wanted);
      EXPECT_EQ(port.LastErrorCode(), 9997);
    }
  }
}

// A receive waits on the port: with nothing coming it gives up no earlier
// than its time-out, and bytes that land during the wait end it with them,
// long before the time-out, in either time-out mode.
TEST_F(PtyTest, AReceiveWaitsOutItsTimeOutAndWakesForBytes) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  const std::string reply("\xAA\x55\x00\x79\x00\x02\x00\x05\x00\x00\x00\x80\xCC\x33", 14);
  for (bool per_wait : {true, false}) {
    SCOPED_TRACE(per_wait ? "time-out per wait" : "time-out for the whole call");
    port.InterPacketTimeout = per_wait;
    port.PurgePort();
    char buf[14];
    auto start = steady_clock::now();
    EXPECT_EQ(port.ReceiveExact(buf, 14, 300), 0);
    EXPECT_GE(steady_clock::now() - start, milliseconds(299)) << "gave up before its time-out";
    EXPECT_EQ(port.LastErrorCode(), jq::ErrTimeout);

    std::thread peer([&] {
      std::this_thread::sleep_for(milliseconds(50));
      MasterWrite(reply.substr(0, 5));
      std::this_thread::sleep_for(milliseconds(50));
      MasterWrite(reply.substr(5));
    });
    start = steady_clock::now();
    const int32_t n = port.ReceiveExact(buf, 14, 20000);
    const auto took = steady_clock::now() - start;
    peer.join();
    EXPECT_EQ(n, 14);
    EXPECT_EQ(std::string(buf, 14), reply);
    EXPECT_EQ(port.LastErrorCode(), 0);
    EXPECT_LT(took, milliseconds(10000)) << "waited out the time-out with the bytes in";
  }
}

TEST_F(PtyTest, LinesOverThePty) {
  MasterWrite("first\r\nsecond\r\n");
  EXPECT_EQ(port.ReceiveLine(200), "first");
  EXPECT_EQ(port.ReceiveLine(200), "second");
  EXPECT_EQ(port.ReceiveLine(20), "");
  EXPECT_EQ(port.LastErrorCode(), 9997);
}

// A line over MaxLineLength is refused once, and the line after it follows,
// whether its end came with it or only after the refusal.
TEST_F(PtyTest, AnOverlongLineIsRefusedOnceAndTheNextLineFollows) {
  port.MaxLineLength = 100;
  const std::string long_line(5000, 'x');
  for (bool together : {true, false}) {
    SCOPED_TRACE(together ? "its end sent with it" : "its end sent after the refusal");
    // From a thread of its own: the pty takes only so much before the port reads.
    std::thread writer([&] {
      const std::string bytes = together ? long_line + "\r\nnext\r\n" : long_line;
      size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
      }
    });
    EXPECT_EQ(port.ReceiveLine(5000), "");
    EXPECT_EQ(port.LastErrorCode(), jq::ErrMaxBuffer);
    writer.join();
    if (!together) MasterWrite("xx\r\nnext\r\n");
    EXPECT_EQ(port.ReceiveLine(5000), "next");
    EXPECT_EQ(port.LastErrorCode(), 0);
    EXPECT_EQ(port.ReceiveLine(20), "");
    EXPECT_EQ(port.LastErrorCode(), jq::ErrTimeout) << "nothing of the long line was left over";
  }
}

// The peer hangs up: a wait for input ends at once with the device's error rather
// than polling a dead line until the time-out and calling it one.
TEST_F(PtyTest, HangUpEndsTheWaitWithTheDeviceError) {
  ::close(keep_slave);
  ::close(master);
  keep_slave = master = -1;
  for (bool per_wait : {true, false}) {
    port.InterPacketTimeout = per_wait;
    char buf[14];
    const auto start = std::chrono::steady_clock::now();
    const int32_t n = port.ReceiveExact(buf, 14, 20000);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(n, 0);
    EXPECT_NE(port.LastErrorCode(), 0);
    EXPECT_NE(port.LastErrorCode(), jq::ErrTimeout) << "a hang-up is not a time-out";
    EXPECT_LT(took, std::chrono::milliseconds(10000)) << "waited out the time-out on a dead line";
    EXPECT_EQ(port.ReceiveAvailable(2000), "");
    EXPECT_NE(port.LastErrorCode(), jq::ErrTimeout);
  }
}

// The peer sends part of a frame and hangs up before it is read: the driver
// still counts those bytes, but its reads return nothing. A read of the bytes
// counted before the hang-up showed ends at once with the device's error; it
// spun on the dead line until the port's dead-lock time-out (30 s) and then
// reported a time-out, or nothing at all.
TEST_F(PtyTest, HangUpWithBytesUnreadEndsTheReadWithTheDeviceError) {
  MasterWrite("\xAA\x55\x01\x02\x03\x04\x05");
  // The bytes are on the port's side (one write arrives whole) before the hang-up.
  pollfd readable{keep_slave, POLLIN, 0};
  ASSERT_EQ(::poll(&readable, 1, 10000), 1);
  ASSERT_EQ(port.InputQueueCount(), 7);
  ::close(keep_slave);
  ::close(master);
  keep_slave = master = -1;
  char buf[7];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.ReceiveBytes(buf, 7), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_NE(port.LastErrorCode(), 0) << "the hang-up went unreported";
  EXPECT_NE(port.LastErrorCode(), jq::ErrTimeout) << "a hang-up is not a time-out";
  EXPECT_LT(took, std::chrono::milliseconds(10000)) << "waited on a dead line";
}

// The peer takes the first bytes of a block far larger than the driver holds
// and hangs up: the write left pending ends at once with the device's error,
// not as a short count that reports nothing, nor as a time-out.
TEST_F(PtyTest, HangUpDuringAPendingWriteEndsItWithTheDeviceError) {
  std::thread peer([this] {
    MasterRead(1);
    ::close(keep_slave);
    ::close(master);
  });
  const std::string block(1 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  const int32_t written = port.SendBytes(block.data(), static_cast<int32_t>(block.size()));
  const auto took = std::chrono::steady_clock::now() - start;
  peer.join();
  keep_slave = master = -1;
  EXPECT_LT(written, static_cast<int32_t>(block.size()));
  EXPECT_NE(port.LastErrorCode(), 0) << "a write cut short by a hang-up reported nothing";
  EXPECT_NE(port.LastErrorCode(), jq::ErrTimeout) << "a hang-up is not a time-out";
  EXPECT_LT(took, std::chrono::milliseconds(10000)) << "waited on a dead line";
}

}  // namespace
