// The stack I/O handler against plain loopback peers: connecting with and
// without a time-out, the connected test, and block reads out of the input
// buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "transport/tcp/core/net_exception.h"
#include "transport/tcp/client/net_io_handler_stack.h"
#include "transport/tcp/stack/net_intercept.h"
#include "tests/transport/tcp/client/loopback_peer_fixture.h"
#include "tests/platform/net/posix_helpers.h"

namespace {

using namespace net;
using Clock = std::chrono::steady_clock;

std::int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class IOHandlerTest : public LoopbackPeerFixture {
 protected:
  void SetUp() override {
    NetStackFixture::SetUp();
    AimHandlerAtListener(20000);
  }
  void Connect() { ConnectPeer(2000); }
  void PeerSends(int count, char first = 'a') {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += static_cast<char>(first + i % 26);
    ASSERT_TRUE(testposix::SendAll(peer_, bytes.data(), count));
  }
  // The handler's socket, as the system knows it.
  int Fd() const { return static_cast<int>(handler_->SocketBinding()->SocketHandle()); }
  // Pulls what the peer sent into the input buffer.
  void BufferAtLeast(int count) {
    for (int i = 0; i < 50 && handler_->InBuffer().Size() < count; ++i) handler_->WaitForData(100);
    ASSERT_GE(handler_->InBuffer().Size(), count);
  }
};

TEST_F(IOHandlerTest, RefusedConnectFailsAtOnceWithTheConnectError) {
  testposix::CloseFd(listener_);
  listener_ = -1;
  const auto start = Clock::now();
  try {
    handler_->OpenHandler();
    FAIL() << "connect to a closed port succeeded";
  } catch (const ENetSocketError& e) {
    EXPECT_EQ(e.LastError, Id_WSAECONNREFUSED);
  }
  EXPECT_LT(MsSince(start), 5000) << "a refusal must not wait for the time-out";
  // The socket stays made after a failed connect; its owner closes it.
  EXPECT_TRUE(handler_->HasSocket());
  handler_->CloseHandler();
  EXPECT_FALSE(handler_->IsConnected());
}

TEST_F(IOHandlerTest, ConnectTimeOutOnAFullBacklogLeavesNoThreadBehind) {
  testposix::CloseFd(listener_);
  listener_ = testposix::ListenLoopback(0, port_);
  ASSERT_GE(listener_, 0);
  handler_->SetPort(port_);
  // Connections nobody accepts fill the queue; later handshakes go unanswered.
  std::vector<int> pending;
  for (int i = 0; i < 8; ++i) pending.push_back(testposix::ConnectPending(port_));
  ASSERT_TRUE(testposix::WaitAcceptQueueFull(listener_, 10000));
  const int threadsBefore = testposix::ThreadCount();
  handler_->SetConnectTimeout(300);
  const auto start = Clock::now();
  try {
    handler_->OpenHandler();
    FAIL() << "connect to a full backlog succeeded";
  } catch (const ENetConnectTimeout& e) {
    EXPECT_EQ(rtl::String(e.Message()), u"Connect timed out.");
  }
  const auto elapsed = MsSince(start);
  EXPECT_GE(elapsed, 290);
  EXPECT_LT(elapsed, 5000) << "it waited for the system's own time-out";
  EXPECT_EQ(testposix::ThreadCount(), threadsBefore);
  EXPECT_FALSE(handler_->HasSocket());
  EXPECT_FALSE(handler_->IsOpen());
  for (int fd : pending) testposix::CloseFd(fd);
}

TEST_F(IOHandlerTest, ConnectedSocketHonoursTheNagleChoice) {
  handler_->SetUseNagle(false);
  Connect();
  EXPECT_EQ(handler_->SocketBinding()->ReadSocketOption(Id_SOCKETOPTIONLEVEL_TCP, Id_TCP_NODELAY), 1);
  EXPECT_TRUE(handler_->IsConnected());
  // A reopen makes a new socket under the same binding; it gets the choice too.
  handler_->CloseHandler();
  testposix::CloseFd(peer_);
  Connect();
  EXPECT_EQ(handler_->SocketBinding()->ReadSocketOption(Id_SOCKETOPTIONLEVEL_TCP, Id_TCP_NODELAY), 1);
}

TEST_F(IOHandlerTest, ConnectedTestSeesThePeerGoAway) {
  struct Case {
    const char* name;
    bool reset;
    int bytesFirst;
    bool expected;
  };
  for (const Case& c : {Case{"orderly close", false, 0, false}, Case{"reset", true, 0, false},
                        Case{"close with unread bytes", false, 3, true}}) {
    SCOPED_TRACE(c.name);
    Connect();
    ASSERT_TRUE(handler_->IsConnected());
    if (c.bytesFirst) PeerSends(c.bytesFirst);
    if (c.reset)
      testposix::CloseWithReset(peer_);
    else
      testposix::CloseFd(peer_);
    peer_ = -1;
    ASSERT_TRUE(testposix::WaitNotEstablished(Fd(), 10000));
    EXPECT_EQ(handler_->IsConnected(), c.expected);
    handler_->CloseHandler();
  }
}

// An intercept that keeps a received block to itself (a keep-alive it
// answers, half a frame it waits to complete) leaves nothing for the buffer;
// the link is still up and the bytes after it must still arrive.
TEST_F(IOHandlerTest, AReceivedBlockAnInterceptSwallowsIsNoClose) {
  auto* intercept = NetCreate<TNetConnectionIntercept>(nullptr);
  int swallowed = 0;
  intercept->OnReceive = [&](ui::TObject*, TNetBytes& block) {
    if (block != TNetBytes{0}) return;
    block.clear();
    // Sent only now, so it cannot have come in the same receive.
    if (++swallowed == 1) {
      ASSERT_TRUE(testposix::SendAll(peer_, "line\n", 5));
    }
  };
  handler_->SetIntercept(intercept);
  handler_->SetReadTimeout(5000);
  Connect();
  const char keepAlive = 0;
  ASSERT_TRUE(testposix::SendAll(peer_, &keepAlive, 1));
  EXPECT_EQ(handler_->ReadLine(), u"line");
  EXPECT_EQ(swallowed, 1);
  EXPECT_TRUE(handler_->IsConnected());
  EXPECT_FALSE(handler_->PeerClosed());
  handler_->SetIntercept(nullptr);
  ui::Free(intercept);
}

TEST_F(IOHandlerTest, ReadBlockTakesBufferedBytesFirstAndLeavesTheRest) {
  Connect();
  PeerSends(20);
  BufferAtLeast(20);
  PeerSends(5, 'A');
  ASSERT_TRUE(testposix::WaitUnread(Fd(), 5, 10000));
  TNetBytes reply;
  handler_->ReadBlock(reply, 14, true);
  ASSERT_EQ(reply.size(), 14u);
  EXPECT_EQ(reply[0], 'a');
  EXPECT_EQ(reply[13], 'n');
  EXPECT_EQ(handler_->InBuffer().Size(), 6) << "no socket read may happen while enough is buffered";

  TNetBytes untouched{1, 2, 3};
  handler_->ReadBlock(untouched, 0, true);
  EXPECT_EQ(untouched, (TNetBytes{1, 2, 3}));
}

TEST_F(IOHandlerTest, ReadBlockTimesOutKeepingWhatArrived) {
  handler_->SetReadTimeout(200);
  Connect();
  PeerSends(10);
  TNetBytes reply;
  EXPECT_THROW(handler_->ReadBlock(reply, 14, true), ENetReadTimeout);
  EXPECT_TRUE(reply.empty());
  EXPECT_EQ(handler_->InBuffer().Size(), 10);
  EXPECT_TRUE(handler_->IsOpen());
}

// A read waits on the socket itself; a short time-out of an earlier read must
// not cut a later read that may wait longer, or without limit.
// A steady signal (a profiler's timer does this) interrupts the wait of a
// read again and again; the read must still end by the read time-out rather
// than start it afresh at every interruption.
TEST_F(IOHandlerTest, AReadTimesOutUnderASteadySignal) {
  handler_->SetReadTimeout(300);
  Connect();
  std::atomic<bool> started{false};
  std::atomic<bool> ended{false};
  bool timedOut = false;
  std::thread reader([&] {
    started = true;
    TNetBytes reply;
    try {
      handler_->ReadBlock(reply, 14, true);
    } catch (const ENetReadTimeout&) {
      timedOut = true;
    } catch (const ENetException&) {
    }
    ended = true;
  });
  while (!started.load()) std::this_thread::yield();
  // Far more interruptions than one time-out holds; a wait that restarts at
  // each one outlasts them all, and the peer's close then ends it.
  int sent = 0;
  for (; sent < 500 && !ended.load(); ++sent) {
    testposix::Interrupt(reader.native_handle());
    testposix::SleepMs(20);
  }
  if (!ended.load()) {
    testposix::CloseFd(peer_);
    peer_ = -1;
  }
  reader.join();
  EXPECT_LT(sent, 500) << "the read outlasted the signals";
  EXPECT_TRUE(timedOut);
}

TEST_F(IOHandlerTest, ALaterReadWaitsByItsOwnTimeOut) {
  Connect();
  for (const std::int32_t later : {10000, 0}) {
    SCOPED_TRACE(later);
    handler_->SetReadTimeout(50);
    TNetBytes reply;
    EXPECT_THROW(handler_->ReadBlock(reply, 1, true), ENetReadTimeout);
    handler_->SetReadTimeout(later);
    std::thread peer([this] {
      testposix::SleepMs(300);
      PeerSends(14);
    });
    EXPECT_NO_THROW(handler_->ReadBlock(reply, 14, true));
    peer.join();
    EXPECT_EQ(reply.size(), 14u);
  }
}

// A read of whatever comes waits as long as a counted read: a ReadTimeout
// of 0 is no limit, not a look without waiting.
TEST_F(IOHandlerTest, AReadOfWhatComesWaitsWithoutLimitUnderReadTimeoutZero) {
  handler_->SetReadTimeout(0);
  Connect();
  std::atomic<int> readerId{0};
  TNetBytes got;
  std::thread reader([&] {
    readerId = testposix::CallerThreadId();
    handler_->ReadBlock(got, -1);
  });
  while (readerId.load() == 0) std::this_thread::yield();
  const bool waiting = testposix::WaitInReceive(readerId.load(), 5000);
  PeerSends(3);
  reader.join();
  EXPECT_TRUE(waiting) << "the read did not wait";
  EXPECT_EQ(got, (TNetBytes{'a', 'b', 'c'}));
}

TEST_F(IOHandlerTest, ReadBlockOnAPartialReplyThenCloseIsAGracefulClose) {
  handler_->SetReadTimeout(2000);
  Connect();
  PeerSends(10);
  testposix::CloseFd(peer_);
  peer_ = -1;
  TNetBytes reply;
  try {
    handler_->ReadBlock(reply, 14, true);
    FAIL() << "a closed peer gave a reply";
  } catch (const ENetConnClosedGracefully& e) {
    EXPECT_EQ(rtl::String(e.Message()), u"Connection Closed Gracefully.");
  }
  EXPECT_TRUE(handler_->PeerClosed());
}

// The read a framed exchange makes: what has arrived, appended, without
// waiting for a count. Buffered bytes go first and alone; with none buffered
// one socket read goes straight to the caller.
TEST_F(IOHandlerTest, ReadArrivedTakesBufferedBytesFirstThenOneSocketRead) {
  Connect();
  PeerSends(4);
  BufferAtLeast(4);
  PeerSends(6, 'A');
  ASSERT_TRUE(testposix::WaitUnread(Fd(), 6, 10000));
  TNetBytes bytes{9};
  handler_->ReadArrived(bytes, 1000);
  EXPECT_EQ(bytes, (TNetBytes{9, 'a', 'b', 'c', 'd'}))
      << "no socket read may happen while bytes are buffered";
  handler_->ReadArrived(bytes, 1000);
  EXPECT_EQ(bytes, (TNetBytes{9, 'a', 'b', 'c', 'd', 'A', 'B', 'C', 'D', 'E', 'F'}));
  EXPECT_TRUE(handler_->InBufferEmpty());
}

TEST_F(IOHandlerTest, ReadArrivedTimesOutByItsOwnTimeOutAndSeesAClose) {
  handler_->SetReadTimeout(0);  // no limit of its own: the call's time-out bounds the wait
  Connect();
  TNetBytes bytes;
  const auto start = Clock::now();
  EXPECT_THROW(handler_->ReadArrived(bytes, 150), ENetReadTimeout);
  EXPECT_GE(MsSince(start), 100);
  EXPECT_LT(MsSince(start), 5000);
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(handler_->IsOpen());
  testposix::CloseFd(peer_);
  peer_ = -1;
  EXPECT_THROW(handler_->ReadArrived(bytes, 1000), ENetConnClosedGracefully);
  EXPECT_TRUE(handler_->PeerClosed());
}

// A long read waits first on the socket's own receive time-out, then, once a
// short slice of it has passed, on a readability wait for the rest: bytes that
// come during the second wait are the read's as much as those of the first.
TEST_F(IOHandlerTest, ReadArrivedGetsBytesThatComeLateInALongWait) {
  handler_->SetReadTimeout(0);
  Connect();
  std::atomic<int> reader{0};
  TNetBytes bytes;
  bool timedOut = false;
  std::thread read([&] {
    reader = testposix::CallerThreadId();
    try {
      handler_->ReadArrived(bytes, 20000);
    } catch (const ENetReadTimeout&) {
      timedOut = true;
    }
  });
  while (reader.load() == 0) std::this_thread::yield();
  const bool polled = testposix::WaitInPoll(reader, 15000);
  PeerSends(3);
  read.join();
  ASSERT_TRUE(polled) << "the read never went on to a readability wait";
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(bytes, (TNetBytes{'a', 'b', 'c'}));
}

TEST_F(IOHandlerTest, WriteBlockSendsTheSelectedBytesOnly) {
  Connect();
  const TNetBytes frame{1, 2, 3, 4, 5};
  handler_->WriteBlock(frame, 0);
  handler_->WriteBlock(frame, -1, 9);
  handler_->WriteBlock(frame, 2, 1);
  handler_->ClearWriteBuffer();
  char got[8] = {};
  ASSERT_EQ(testposix::ReceiveWithin(peer_, got, sizeof got, 1000), 2);
  EXPECT_EQ(got[0], 2);
  EXPECT_EQ(got[1], 3);
}

// An offset before the caller's array selects nothing, whichever way the
// bytes go out: written or sent directly, through the write buffer or
// through an intercept. Only the marker written after them may reach the peer.
TEST_F(IOHandlerTest, ANegativeOffsetWritesNothingFromBeforeTheBytes) {
  auto* intercept = NetCreate<TNetConnectionIntercept>(nullptr);
  std::vector<TNetBytes> hooked;
  intercept->OnSend = [&](ui::TObject*, TNetBytes& block) { hooked.push_back(block); };
  Connect();
  const TNetBytes frame{1, 2, 3, 4, 5};
  struct Row {
    const char* way;
    std::int32_t length, offset;
  } rows[] = {{"write", -1, -16},    {"write", 3, -16},   {"write", 2, -1},
              {"buffered", -1, -16}, {"buffered", 7, -2}, {"intercepted", -1, -16},
              {"send", -1, -16},     {"send", 4, -3},     {"send intercepted", -1, -16}};
  for (const Row& r : rows) {
    const std::string way = r.way;
    if (way == "buffered") handler_->OpenWriteBuffer(-1);
    if (way.find("intercepted") != std::string::npos) handler_->SetIntercept(intercept);
    hooked.clear();
    if (way.rfind("send", 0) == 0)
      handler_->SendDirect(frame, r.length, r.offset);
    else
      handler_->WriteBlock(frame, r.length, r.offset);
    if (way == "buffered") handler_->CloseWriteBuffer();
    // An intercept may be shown an empty block, never bytes of the frame.
    for (const TNetBytes& block : hooked) EXPECT_TRUE(block.empty()) << way << " " << r.offset;
    handler_->SetIntercept(nullptr);
    handler_->WriteBlock(TNetBytes{9}, 1, 0);
    char got[64] = {};
    ASSERT_EQ(testposix::ReceiveWithin(peer_, got, sizeof got, 1000), 1) << way << " " << r.offset;
    EXPECT_EQ(got[0], 9) << way << " " << r.offset;
  }
  ui::Free(intercept);
}

TEST_F(IOHandlerTest, WriteBufferingHoldsBytesUntilFlushed) {
  Connect();
  handler_->OpenWriteBuffer(-1);
  handler_->WriteBlock(TNetBytes{7, 8, 9});
  char got[8] = {};
  EXPECT_EQ(testposix::ReceiveWithin(peer_, got, sizeof got, 100), 0);
  handler_->CloseWriteBuffer();
  EXPECT_FALSE(handler_->IsWriteBuffering());
  ASSERT_EQ(testposix::ReceiveWithin(peer_, got, sizeof got, 1000), 3);
  EXPECT_EQ(got[2], 9);
}

TEST_F(IOHandlerTest, ReopeningConnectsAgainWithAnEmptyInputBuffer) {
  Connect();
  PeerSends(4);
  BufferAtLeast(4);
  handler_->CloseHandler();
  EXPECT_EQ(handler_->InBuffer().Size(), 4) << "a close keeps what was received";
  testposix::CloseFd(peer_);
  Connect();
  EXPECT_EQ(handler_->InBuffer().Size(), 0);
  EXPECT_TRUE(handler_->IsConnected());
}

TEST_F(IOHandlerTest, OpeningAnOpenHandlerAgainClosesItsSocket) {
  const auto descriptors = [] {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
  };
  Connect();
  const std::size_t holding = descriptors();
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    testposix::CloseFd(peer_);
    Connect();
    EXPECT_TRUE(handler_->IsConnected());
    EXPECT_EQ(descriptors(), holding);
  }
  handler_->CloseHandler();
  EXPECT_EQ(descriptors(), holding - 1);
}

// "localhost" over IPv6 is the loopback address itself, whatever the hosts
// file says: no name lookup, the peer is ::1 as written.
class IOHandlerIPv6Test : public NetStackFixture {};

TEST_F(IOHandlerIPv6Test, LocalhostConnectsToTheIPv6Loopback) {
  if (!Stack().CheckIPVersionSupport(Id_IPv6)) GTEST_SKIP() << "no IPv6 here";
  TNetSocketHandle server;
  server.SetIPVersion(Id_IPv6);
  server.OpenSocket();
  server.SetIP(u"::1");
  server.BindLocal();
  Stack().ListenOn(server.SocketHandle(), 1);

  for (const char16_t* host : {u"localhost", u"LocalHost"}) {
    auto* handler = NetCreate<TNetIOHandlerStack>(nullptr);
    handler->SetIPVersion(Id_IPv6);
    handler->SetHost(host);
    handler->SetPort(server.Port());
    handler->SetConnectTimeout(5000);
    std::vector<rtl::String> statuses;
    handler->OnStatus = [&](ui::TObject*, TNetStatus status, const rtl::String& text) {
      if (status == hsResolving || status == hsConnecting) statuses.push_back(text);
    };
    handler->OpenHandler();
    EXPECT_EQ(statuses, (std::vector<rtl::String>{u"Resolving hostname " + rtl::String(host) + u".",
                                                  u"Connecting to ::1."}));
    rtl::String peer;
    std::uint16_t peerPort = 0;
    TNetIPVersion version = Id_IPv4;
    const TNetStackSocketHandle accepted =
        Stack().AcceptConnection(server.SocketHandle(), peer, peerPort, version);
    EXPECT_EQ(version, Id_IPv6);
    EXPECT_EQ(peerPort, handler->SocketBinding()->Port());
    Stack().ShutdownAndClose(accepted);
    ui::Free(handler);
  }
  server.ShutSocket();
}

// A destination text splits at its last colon; a port that is no number
// is the default port, and blanks and control characters around it do not
// count. A text without a colon changes nothing.
TEST(IOHandlerDestination, SplitsAtTheLastColon) {
  NetStackFixture::UseModules();
  auto* handler = NetCreate<TNetIOHandlerStack>(nullptr);
  handler->SetDefaultPort(23);
  struct Row {
    const char16_t* text;
    const char16_t* host;
    std::int32_t port;
    const char16_t* destination;
  } rows[] = {
      {u"example.org:8080", u"example.org", 8080, u"example.org:8080"},
      {u"fe80::1:2", u"fe80::1", 2, u"fe80::1:2"},
      {u"box: \t 81\r\n", u"box", 81, u"box:81"},
      {u"box:telnet", u"box", 23, u"box"},
      {u"box:", u"box", 23, u"box"},
      {u"no colon here", u"box", 23, u"box"},
  };
  for (const Row& r : rows) {
    handler->SetDestination(r.text);
    EXPECT_EQ(handler->Host(), r.host) << rtl::StringToUtf8(r.text);
    EXPECT_EQ(handler->Port(), r.port) << rtl::StringToUtf8(r.text);
    EXPECT_EQ(handler->Destination(), r.destination) << rtl::StringToUtf8(r.text);
  }
  ui::Free(handler);
}

TEST(IOHandlerRegistry, TheStackHandlerIsTheDefaultClass) {
  NetStackFixture::UseModules();
  TNetIOHandler* handler = CreateDefaultHandler(nullptr);
  ASSERT_NE(handler, nullptr);
  EXPECT_NE(dynamic_cast<TNetIOHandlerStack*>(handler), nullptr);
  EXPECT_EQ(handler->ReadTimeout(), -1);
  EXPECT_EQ(handler->MaxLineLength(), 16384);
  ui::Free(handler);
}

}  // namespace
