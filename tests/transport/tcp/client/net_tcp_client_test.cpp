// The TCP client and its connection: defaults, the checks before a connect,
// the handler it makes, reuses and drops, and closing.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

#include "transport/tcp/core/net_exception.h"
#include "transport/tcp/client/net_io_handler_stack.h"
#include "tests/transport/tcp/net_stack_fixture.h"
#include "transport/tcp/client/net_tcp_client.h"
#include "tests/platform/net/posix_helpers.h"
#include "platform/classes/typinfo.h"
#include "transport/tcp/proxy/net_socks.h"

namespace {

using namespace net;

class TCPClientTest : public NetStackFixture {
 protected:
  void SetUp() override {
    NetStackFixture::SetUp();
    listener_ = testposix::ListenLoopback(4, port_);
    ASSERT_GE(listener_, 0);
    client_ = NetCreate<TNetTCPClient>(nullptr);
    client_->OnStatus = [this](ui::TObject*, TNetStatus status, const rtl::String&) {
      statuses_.push_back(status);
    };
  }
  void TearDown() override {
    if (client_) ui::Free(client_);
    testposix::CloseFd(peer_);
    testposix::CloseFd(listener_);
    NetStackFixture::TearDown();
  }
  void Target(std::uint16_t port) {
    client_->SetConnectTimeout(20000);
    client_->SetReadTimeout(1000);
    client_->SetHost(u"127.0.0.1");
    client_->SetPort(port);
  }
  void ConnectAndAccept() {
    client_->ConnectToHost();
    testposix::CloseFd(peer_);
    peer_ = testposix::AcceptWithin(listener_, 2000);
    ASSERT_GE(peer_, 0);
  }

  int listener_ = -1;
  int peer_ = -1;
  int port_ = 0;
  TNetTCPClient* client_ = nullptr;
  std::vector<TNetStatus> statuses_;
};

TEST_F(TCPClientTest, ANewClientHasTheDocumentedDefaults) {
  EXPECT_EQ(client_->ConnectTimeout(), 0);
  EXPECT_EQ(client_->ReadTimeout(), -1);
  EXPECT_EQ(client_->Port(), 0);
  EXPECT_TRUE(client_->Host().empty());
  EXPECT_EQ(client_->IPVersion(), Id_IPv4);
  EXPECT_TRUE(client_->UseNagle());
  EXPECT_EQ(client_->ReuseSocket(), rsOSDependent);
  EXPECT_EQ(client_->IOHandler(), nullptr);
  EXPECT_FALSE(client_->IsConnected());
  client_->CloseConnection();
  EXPECT_TRUE(statuses_.empty()) << "closing a client that never connected reports nothing";
}

TEST_F(TCPClientTest, ChecksBeforeConnectingCreateNothing) {
  struct Case {
    const char16_t* host;
    std::uint16_t port;
    const char16_t* message;
  };
  for (const Case& c : {Case{u"", 0, u"A Host is required"}, Case{u"127.0.0.1", 0, u"A Port is required"}}) {
    client_->SetHost(c.host);
    client_->SetPort(c.port);
    try {
      client_->ConnectToHost();
      FAIL() << "connect without " << (c.port ? "host" : "port");
    } catch (const ENetException& e) {
      EXPECT_EQ(rtl::String(e.Message()), c.message);
    }
    EXPECT_EQ(client_->IOHandler(), nullptr);
  }
}

TEST_F(TCPClientTest, ConnectMakesAnOwnedStackHandlerWithTheClientSettings) {
  Target(static_cast<std::uint16_t>(port_));
  ConnectAndAccept();
  auto* handler = dynamic_cast<TNetIOHandlerStack*>(client_->IOHandler());
  ASSERT_NE(handler, nullptr);
  EXPECT_TRUE(client_->OwnsIOHandler());
  EXPECT_EQ(client_->SocketIOHandler(), handler);
  EXPECT_EQ(handler->ConnectTimeout(), 20000);
  EXPECT_EQ(client_->ReadTimeout(), 1000);
  EXPECT_TRUE(client_->IsConnected());
  EXPECT_EQ(statuses_.back(), hsConnected);

  try {
    client_->ConnectToHost();
    FAIL() << "a second connect succeeded";
  } catch (const ENetAlreadyConnected& e) {
    EXPECT_EQ(rtl::String(e.Message()), u"Already connected.");
  }
  EXPECT_TRUE(client_->IsConnected());
}

TEST_F(TCPClientTest, CloseThenConnectReusesTheHandlerWithNewSettings) {
  Target(static_cast<std::uint16_t>(port_));
  ConnectAndAccept();
  TNetIOHandler* first = client_->IOHandler();
  statuses_.clear();
  client_->CloseConnection();
  client_->CloseConnection();
  EXPECT_EQ(statuses_, (std::vector<TNetStatus>{hsDisconnecting, hsDisconnected}))
      << "the second close finds nothing open";
  EXPECT_EQ(client_->IOHandler(), first);
  EXPECT_FALSE(client_->IsConnected());

  client_->SetReadTimeout(250);
  ConnectAndAccept();
  EXPECT_EQ(client_->IOHandler(), first);
  EXPECT_EQ(first->ReadTimeout(), 250);
  EXPECT_TRUE(client_->IsConnected());
}

// Bytes a closed connection received and nobody read (a late reply the close
// itself took in, the rest of what a peer sent before it closed) belong to
// that connection; they must not make the next connect answer "Already
// connected.", which kept a device link from ever being opened again.
TEST_F(TCPClientTest, UnreadBytesOfAClosedConnectionDoNotStopTheNextConnect) {
  struct Case {
    const char* name;
    bool peerCloses;  // else the client closes
  };
  Target(static_cast<std::uint16_t>(port_));
  for (const Case& c : {Case{"closed by the client", false}, Case{"closed by the peer", true}}) {
    SCOPED_TRACE(c.name);
    ConnectAndAccept();
    const int fd = static_cast<int>(client_->SocketIOHandler()->SocketBinding()->SocketHandle());
    ASSERT_TRUE(testposix::SendAll(peer_, "late", 4));
    ASSERT_TRUE(testposix::WaitUnread(fd, 4, 10000));
    if (c.peerCloses) {
      testposix::CloseFd(peer_);
      peer_ = -1;
      ASSERT_TRUE(testposix::WaitNotEstablished(fd, 10000));
      EXPECT_TRUE(client_->IsConnected()) << "the unread bytes can still be read";
    }
    client_->CloseConnection();
    ASSERT_GT(client_->IOHandler()->InBuffer().Size(), 0);
    ConnectAndAccept();
    EXPECT_TRUE(client_->IOHandler()->InBufferEmpty());
    ASSERT_TRUE(testposix::SendAll(peer_, "fresh\n", 6));
    EXPECT_EQ(client_->IOHandler()->ReadLine(), u"fresh");
    client_->CloseConnection();
  }
}

TEST_F(TCPClientTest, AFailedConnectDropsTheOwnedHandler) {
  testposix::CloseFd(listener_);
  listener_ = -1;
  Target(static_cast<std::uint16_t>(port_));
  EXPECT_THROW(client_->ConnectToHost(), ENetSocketError);
  EXPECT_EQ(client_->IOHandler(), nullptr);
  EXPECT_FALSE(client_->IsConnected());
  EXPECT_EQ(client_->Port(), port_) << "the settings stay";
}

TEST_F(TCPClientTest, AConnectTimeOutDropsTheHandlerAndTheNextConnectMakesANewOne) {
  int fullPort = 0;
  const int full = testposix::ListenLoopback(0, fullPort);
  ASSERT_GE(full, 0);
  // Connections nobody accepts fill the queue; later handshakes go unanswered.
  std::vector<int> pending;
  for (int i = 0; i < 8; ++i) pending.push_back(testposix::ConnectPending(fullPort));
  ASSERT_TRUE(testposix::WaitAcceptQueueFull(full, 10000));
  const int threadsBefore = testposix::ThreadCount();
  Target(static_cast<std::uint16_t>(fullPort));
  client_->SetConnectTimeout(300);
  EXPECT_THROW(client_->ConnectToHost(), ENetConnectTimeout);
  EXPECT_EQ(client_->IOHandler(), nullptr);
  EXPECT_FALSE(client_->IsConnected());
  EXPECT_EQ(testposix::ThreadCount(), threadsBefore);
  for (int fd : pending) testposix::CloseFd(fd);
  testposix::CloseFd(full);

  Target(static_cast<std::uint16_t>(port_));
  ConnectAndAccept();
  EXPECT_NE(client_->IOHandler(), nullptr);
  EXPECT_TRUE(client_->IsConnected());
}

// A handler that already carries another intercept is refused and nothing
// changes; an intercept freed while assigned is let go of.
TEST_F(TCPClientTest, AHandlerWithAnotherInterceptIsRefused) {
  auto* mine = NetCreate<TNetConnectionIntercept>(nullptr);
  auto* other = NetCreate<TNetConnectionIntercept>(nullptr);
  auto* handler = NetCreate<TNetIOHandlerStack>(nullptr);
  handler->SetIntercept(other);
  client_->SetIntercept(mine);
  try {
    client_->SetIOHandler(handler);
    FAIL() << "a handler with a different intercept was taken";
  } catch (const ENetException& e) {
    EXPECT_EQ(rtl::String(e.Message()), u"The IOHandler already has a different Intercept assigned");
  }
  EXPECT_EQ(client_->IOHandler(), nullptr);
  EXPECT_EQ(client_->Intercept(), mine);
  ui::Free(mine);
  EXPECT_EQ(client_->Intercept(), nullptr);
  client_->SetIOHandler(handler);
  EXPECT_EQ(client_->Intercept(), other) << "the handler's own intercept shows through";
  client_->SetIOHandler(nullptr);
  ui::Free(handler);
  ui::Free(other);
}

// A command goes out as one line; the reply is read up to its end line
// (continuation lines carry "-" after the code) and checked against the
// allowed codes. A refused code raises the reply's own error.
TEST_F(TCPClientTest, CommandsAndTheirReplies) {
  Target(static_cast<std::uint16_t>(port_));
  ConnectAndAccept();
  ASSERT_TRUE(testposix::SendAll(peer_, "250-first\r\n250 last\r\n", 22));
  EXPECT_EQ(client_->SendCommand(u"NOOP", {200, 250}), 250);
  char sent[32] = {};
  ASSERT_EQ(testposix::ReceiveWithin(peer_, sent, sizeof sent, 1000), 6);
  EXPECT_EQ(std::string(sent, 6), "NOOP\r\n");
  EXPECT_EQ(client_->LastReply().Text().Text(), u"first\r\nlast\r\n");

  ASSERT_TRUE(testposix::SendAll(peer_, "550 no such thing\r\n", 19));
  try {
    client_->SendCommand(u"DELE x", {250});
    FAIL() << "a refused code passed";
  } catch (const ENetReplyRFCError& e) {
    EXPECT_EQ(e.ErrorCode, 550);
  }
  ASSERT_TRUE(testposix::SendAll(peer_, "220 ready\r\n", 11));
  EXPECT_EQ(client_->AwaitReply(u"220"), u"220");
}

TEST_F(TCPClientTest, AssigningAHandlerFreesTheOwnedOneOnly) {
  Target(static_cast<std::uint16_t>(port_));
  ConnectAndAccept();
  TNetIOHandler* owned = client_->IOHandler();
  client_->SetIOHandler(owned);
  EXPECT_TRUE(client_->OwnsIOHandler()) << "the same handler again changes nothing";
  EXPECT_TRUE(client_->IsConnected());

  auto* borrowed = NetCreate<TNetIOHandlerStack>(nullptr);
  const int usersBefore = StackUsers();
  client_->SetIOHandler(borrowed);
  EXPECT_LT(StackUsers(), usersBefore) << "the owned handler was not freed";
  EXPECT_FALSE(client_->OwnsIOHandler());
  EXPECT_EQ(client_->SocketIOHandler(), borrowed);
  EXPECT_EQ(borrowed->ReadTimeout(), 1000) << "the client's settings go into the new handler";
  ui::Free(client_);
  client_ = nullptr;
  EXPECT_FALSE(borrowed->IsOpen()) << "a borrowed handler outlives the client";
  ui::Free(borrowed);
}

TEST_F(TCPClientTest, ThePeerGoingAwayEndsTheConnection) {
  Target(static_cast<std::uint16_t>(port_));
  ConnectAndAccept();
  testposix::CloseWithReset(peer_);
  peer_ = -1;
  // The reset takes its time to arrive; a connection that never notices fails here.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (client_->IsConnected() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  EXPECT_FALSE(client_->IsConnected());
  client_->CloseConnection();
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// The device library's road after a controller resets an idle link: the
// client still holds the dead socket when it connects again, and each
// reconnect must close it rather than leave it open for the life of the
// process.
TEST_F(TCPClientTest, ReconnectingAfterAResetClosesTheDeadSocket) {
  Target(static_cast<std::uint16_t>(port_));
  const auto resetAndNotice = [this] {
    const int fd = static_cast<int>(client_->SocketIOHandler()->SocketBinding()->SocketHandle());
    testposix::CloseWithReset(peer_);
    peer_ = -1;
    ASSERT_TRUE(testposix::WaitNotEstablished(fd, 10000));
    ASSERT_FALSE(client_->IsConnected());
  };
  ConnectAndAccept();
  resetAndNotice();
  const std::size_t holding = OpenDescriptors();
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    ConnectAndAccept();
    resetAndNotice();
    EXPECT_EQ(OpenDescriptors(), holding);
  }
  client_->CloseConnection();
  EXPECT_EQ(OpenDescriptors(), holding - 1);
  ui::Free(client_);
  client_ = nullptr;
  EXPECT_EQ(OpenDescriptors(), holding - 1);
}

// The published properties of the client and its handler, read and written
// by name, reach the same settings as the accessors.
TEST_F(TCPClientTest, PublishedPropertiesByName) {
  ui::SetStrProp(client_, "Host", u"127.0.0.1");
  ui::SetOrdProp(client_, "Port", port_);
  ui::SetOrdProp(client_, "ConnectTimeout", 20000);
  ui::SetOrdProp(client_, "ReadTimeout", 1500);
  ui::SetStrProp(client_, "BoundIP", u"127.0.0.1");
  ui::SetOrdProp(client_, "BoundPort", 0);
  ui::SetEnumProp(client_, "UseNagle", "False");
  ui::SetEnumProp(client_, "ReuseSocket", "rsTrue");
  EXPECT_EQ(ui::GetEnumProp(client_, "IPVersion"), "Id_IPv4");
  EXPECT_EQ(client_->Host(), u"127.0.0.1");
  EXPECT_EQ(client_->Port(), port_);
  EXPECT_EQ(client_->ConnectTimeout(), 20000);
  EXPECT_EQ(client_->BoundIP(), u"127.0.0.1");
  EXPECT_FALSE(client_->UseNagle());
  EXPECT_EQ(client_->ReuseSocket(), rsTrue);
  EXPECT_EQ(ui::GetObjectProp(client_, "IOHandler"), nullptr);
  EXPECT_EQ(ui::GetObjectProp(client_, "Intercept"), nullptr);

  ConnectAndAccept();
  auto* handler = dynamic_cast<TNetIOHandlerStack*>(ui::GetObjectProp(client_, "IOHandler"));
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(ui::GetOrdProp(handler, "ReadTimeout"), 1500);
  EXPECT_EQ(ui::GetOrdProp(client_, "ReadTimeout"), 1500) << "read from the handler once there is one";
  EXPECT_EQ(ui::GetStrProp(handler, "Host"), u"127.0.0.1");
  EXPECT_EQ(ui::GetOrdProp(handler, "Port"), port_);
  EXPECT_EQ(ui::GetStrProp(handler, "Destination"), u"127.0.0.1:" + rtl::IntToStr(port_));
  EXPECT_EQ(ui::GetEnumProp(handler, "UseNagle"), "False");
  EXPECT_EQ(ui::GetEnumProp(handler, "MaxLineAction"), "maException");
  EXPECT_EQ(ui::GetOrdProp(handler, "MaxLineLength"), 16384);
  EXPECT_EQ(ui::GetOrdProp(handler, "RecvBufferSize"), 32768);
  EXPECT_EQ(ui::GetOrdProp(handler, "SendBufferSize"), 32768);
  ui::SetEnumProp(handler, "MaxLineAction", "maSplit");
  ui::SetOrdProp(handler, "DefaultPort", port_);
  EXPECT_EQ(handler->MaxLineAction(), maSplit);
  EXPECT_EQ(ui::GetStrProp(handler, "Destination"), u"127.0.0.1") << "the default port is left out";
  // Reading the proxy by name makes the handler's own, as the accessor does.
  auto* proxy = dynamic_cast<TNetSocksInfo*>(ui::GetObjectProp(handler, "TransparentProxy"));
  ASSERT_NE(proxy, nullptr);
  EXPECT_TRUE(handler->OwnsProxy());

  auto* first = NetCreate<TNetConnectionIntercept>(nullptr);
  auto* second = NetCreate<TNetConnectionIntercept>(nullptr);
  ui::SetObjectProp(first, "Intercept", second);
  EXPECT_EQ(first->Intercept(), second);
  ui::SetObjectProp(client_, "Intercept", first);
  EXPECT_EQ(ui::GetObjectProp(handler, "Intercept"), first);
  client_->CloseConnection();
  ui::SetObjectProp(client_, "Intercept", nullptr);
  handler->SetIntercept(nullptr);
  ui::Free(first);
  ui::Free(second);
}

// A component publishing handlers for the client's and the intercept's
// events, as a window that holds a client would.
class TClientWatcher : public ui::TComponent {
  JQ_UI_CLASSINFO
 public:
  using ui::TComponent::TComponent;
  void Seen(ui::TObject*) { log.push_back("seen"); }
  void Status(ui::TObject*, TNetStatus S, const rtl::String&) { statuses.push_back(S); }
  void Upper(ui::TObject*, TNetBytes& Block) {
    for (auto& b : Block) b = static_cast<std::uint8_t>(std::toupper(b));
  }
  std::vector<std::string> log;
  std::vector<TNetStatus> statuses;
};

const ui::TClassInfo& TClientWatcher::StaticClassInfo() {
  static const ui::TClassInfo info =
      ui::TClassBuilder<TClientWatcher>("TClientWatcher", &ui::TComponent::StaticClassInfo())
          .Method("Seen", &TClientWatcher::Seen)
          .Method("Status", &TClientWatcher::Status)
          .Method("Upper", &TClientWatcher::Upper)
          .Build();
  return info;
}

// The events are published: listed in the class information, in place, and
// bound by a handler's name they run on the connection's own path.
TEST_F(TCPClientTest, EventsArePublishedAndRunWhenBoundByName) {
  auto* intercept = NetCreate<TNetConnectionIntercept>(nullptr);
  const struct {
    ui::TObject* object;
    std::vector<std::string> events;
  } listed[] = {
      {client_,
       {"OnStatus", "OnDisconnected", "OnWork", "OnWorkBegin", "OnWorkEnd", "OnConnected", "OnBeforeBind",
        "OnAfterBind", "OnSocketAllocated"}},
      {intercept, {"OnConnect", "OnDisconnect", "OnReceive", "OnSend"}},
  };
  for (const auto& c : listed) {
    std::vector<std::string> events;
    for (const ui::TPropInfo* p : c.object->ClassInfo().Properties())
      if (p->Kind == ui::tkMethod) events.push_back(p->Name);
    EXPECT_EQ(events, c.events);
  }

  TClientWatcher watcher(nullptr);
  for (const char* event :
       {"OnConnected", "OnBeforeBind", "OnAfterBind", "OnSocketAllocated", "OnDisconnected"})
    ui::SetMethodProp(client_, event, ui::TMethod{&watcher, "Seen", true});
  ui::SetMethodProp(client_, "OnStatus", ui::TMethod{&watcher, "Status", true});
  ui::SetMethodProp(intercept, "OnConnect", ui::TMethod{&watcher, "Seen", true});
  ui::SetMethodProp(intercept, "OnSend", ui::TMethod{&watcher, "Upper", true});
  EXPECT_THROW(ui::SetMethodProp(intercept, "OnSend", ui::TMethod{&watcher, "Seen", true}),
               rtl::EPropertyError);
  EXPECT_EQ(ui::GetMethodProp(client_, "OnBeforeBind").Name, "Seen");
  client_->SetIntercept(intercept);

  Target(static_cast<std::uint16_t>(port_));
  ConnectAndAccept();
  // Allocated, before and after bind, the intercept's connect, connected.
  EXPECT_EQ(watcher.log.size(), 5u);
  EXPECT_FALSE(watcher.statuses.empty());
  client_->IOHandler()->WriteText(u"noop\r\n");
  char sent[16] = {};
  ASSERT_EQ(testposix::ReceiveWithin(peer_, sent, sizeof sent, 1000), 6);
  EXPECT_EQ(std::string(sent, 6), "NOOP\r\n") << "the intercept's handler changed the block";
  client_->CloseConnection();
  EXPECT_EQ(watcher.log.size(), 6u);
  client_->SetIntercept(nullptr);
  ui::Free(intercept);
}

// Both reply objects are made of the class the connection names.
TEST(TCPConnection, RepliesAreMadeOfTheReplyClass) {
  struct TTestReply : TNetReplyRFC {
    using TNetReplyRFC::TNetReplyRFC;
  };
  struct TTestConnection : TNetTCPConnection {
    using TNetTCPConnection::TNetTCPConnection;
    TNetReplyClass ReplyClassFor() const override { return &MakeReplyOf<TTestReply>; }
  };
  NetStackFixture::UseModules();
  auto* plain = NetCreate<TNetTCPConnection>(nullptr);
  auto* own = NetCreate<TTestConnection>(nullptr);
  EXPECT_NE(dynamic_cast<TNetReplyRFC*>(&plain->LastReply()), nullptr);
  EXPECT_EQ(dynamic_cast<TTestReply*>(&plain->Greeting()), nullptr);
  EXPECT_NE(dynamic_cast<TTestReply*>(&own->Greeting()), nullptr);
  EXPECT_NE(dynamic_cast<TTestReply*>(&own->LastReply()), nullptr);
  EXPECT_EQ(own->ReplyClass(), &MakeReplyOf<TTestReply>);
  ui::Free(own);
  ui::Free(plain);
  EXPECT_EQ(StackUsers(), 0);
  UnloadStackLibraries();
}

TEST(TCPConnection, EightConnectionsReleaseTheStackWhenFreed) {
  NetStackFixture::UseModules();
  std::vector<TNetTCPConnection*> connections;
  for (int i = 0; i < 8; ++i) connections.push_back(NetCreate<TNetTCPConnection>(nullptr));
  EXPECT_GE(StackUsers(), 8);
  for (TNetTCPConnection* c : connections) {
    EXPECT_FALSE(c->IsConnected());
    c->CloseConnection();
    ui::Free(c);
  }
  EXPECT_EQ(StackUsers(), 0);
  EXPECT_EQ(GlobalStack(), nullptr);
  UnloadStackLibraries();
}

}  // namespace
