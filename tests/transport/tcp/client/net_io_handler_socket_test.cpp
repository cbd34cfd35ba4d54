// Sending a file through the socket handler against a loopback peer that
// reads what arrives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "transport/tcp/core/net_exception.h"
#include "transport/tcp/client/net_io_handler_stack.h"
#include "transport/tcp/stack/net_stack.h"
#include "tests/transport/tcp/client/loopback_peer_fixture.h"
#include "tests/platform/net/posix_helpers.h"

namespace {

using namespace net;

class SocketHandlerSendFileTest : public LoopbackPeerFixture {
 protected:
  void SetUp() override {
    NetStackFixture::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("jq_send_file_" + std::string(info->name()) + "_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir_);
    ASSERT_NO_FATAL_FAILURE(AimHandlerAtListener(5000));
    ConnectPeer(5000);
  }
  void TearDown() override {
    LoopbackPeerFixture::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  rtl::String MakeFile(const std::string& name, const std::string& content) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return rtl::String(path.u16string());
  }
  static std::string Pattern(std::size_t size) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return content;
  }
  // Reads until `count` bytes came or nothing more arrives for a while.
  std::string PeerReceives(std::size_t count) {
    std::string all;
    char block[65536];
    while (all.size() < count) {
      const int n = testposix::ReceiveWithin(peer_, block, sizeof block, 5000);
      if (n <= 0) break;
      all.append(block, static_cast<std::size_t>(n));
    }
    return all;
  }
  // True when the peer has nothing more within a short wait.
  bool PeerSilent() {
    char byte;
    return testposix::ReceiveWithin(peer_, &byte, 1, 200) <= 0;
  }
  TNetStackSocketHandle Socket() const { return handler_->SocketBinding()->SocketHandle(); }

  std::filesystem::path dir_;
};

// The peer reads while the file goes out; a file many times the socket's
// buffers only arrives whole when the transmission keeps going after the
// buffers fill.
TEST_F(SocketHandlerSendFileTest, TheSystemTransferDeliversEveryByteOfTheFile) {
  // Small buffers that the system does not grow on its own.
  GlobalStack()->WriteOption(Socket(), ws::WS_SOL_SOCKET, ws::WS_SO_SNDBUF, 4096);
  const std::int32_t sendBuffer = GlobalStack()->ReadOption(Socket(), ws::WS_SOL_SOCKET, ws::WS_SO_SNDBUF);
  // The stream path reports write work; the system's transmission does not.
  int streamed = 0;
  handler_->OnWorkBegin = [&](ui::TObject*, TWorkMode, std::int64_t) { ++streamed; };
  struct Case {
    const char* name;
    std::size_t size;
  };
  const Case cases[] = {
      {"one byte", 1},
      {"an odd size", 70001},
      {"far beyond the socket buffer", 4u << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.size > 1) {
      ASSERT_GT(c.size, static_cast<std::size_t>(sendBuffer) * 8);
    }
    const std::string content = Pattern(c.size);
    const rtl::String path = MakeFile("file.bin", content);
    std::int64_t sent = -1;
    std::thread sender([&] { sent = handler_->SendFile(path, true); });
    const std::string received = PeerReceives(content.size());
    sender.join();
    EXPECT_EQ(sent, static_cast<std::int64_t>(c.size));
    ASSERT_EQ(received.size(), content.size());
    EXPECT_TRUE(received == content) << "the bytes differ from the file";
    EXPECT_TRUE(PeerSilent()) << "more than the file was sent";
  }
  EXPECT_EQ(streamed, 0) << "the file went the stream way";
}

TEST_F(SocketHandlerSendFileTest, AnEmptyFileSendsNothingAndCountsZero) {
  const rtl::String path = MakeFile("empty.bin", "");
  EXPECT_EQ(handler_->SendFile(path, true), 0);
  EXPECT_TRUE(PeerSilent());
  // The connection is still good for what follows.
  handler_->WriteText(u"next");
  EXPECT_EQ(PeerReceives(4), "next");
}

TEST_F(SocketHandlerSendFileTest, AMissingFileRaisesNotFoundOnEitherPath) {
  const rtl::String missing((dir_ / "absent.bin").u16string());
  for (const bool system : {true, false}) {
    SCOPED_TRACE(system ? "system transfer" : "stream transfer");
    try {
      handler_->SendFile(missing, system);
      ADD_FAILURE() << "a missing file was reported as sent";
    } catch (const ENetFileNotFound& e) {
      EXPECT_EQ(rtl::String(e.Message()), u"File \"" + missing + u"\" not found");
    }
  }
  EXPECT_TRUE(PeerSilent());
}

// With write buffering open the file joins the buffered bytes behind what
// was written before it, instead of overtaking them on the socket.
TEST_F(SocketHandlerSendFileTest, OpenWriteBufferingKeepsTheFileBehindBufferedBytes) {
  const std::string content = Pattern(5000);
  const rtl::String path = MakeFile("file.bin", content);
  handler_->OpenWriteBuffer();
  handler_->WriteText(u"head");
  EXPECT_EQ(handler_->SendFile(path, true), 5000);
  EXPECT_TRUE(PeerSilent()) << "the file went out past the write buffer";
  handler_->CloseWriteBuffer();
  EXPECT_TRUE(PeerReceives(4 + content.size()) == "head" + content);
}

// The stream path reports its progress as write work; the count it ends
// on is the file's size.
TEST_F(SocketHandlerSendFileTest, WithoutTheSystemTransferTheFileIsWriteWork) {
  const std::string content = Pattern(100000);
  const rtl::String path = MakeFile("file.bin", content);
  std::int64_t begun = -1, reached = -1;
  int ends = 0;
  handler_->OnWorkBegin = [&](ui::TObject*, TWorkMode mode, std::int64_t size) {
    if (mode == wmWrite) begun = size;
  };
  handler_->OnWork = [&](ui::TObject*, TWorkMode mode, std::int64_t count) {
    if (mode == wmWrite) reached = count;
  };
  handler_->OnWorkEnd = [&](ui::TObject*, TWorkMode mode) { ends += mode == wmWrite; };
  std::int64_t sent = -1;
  std::thread sender([&] { sent = handler_->SendFile(path, false); });
  const std::string received = PeerReceives(content.size());
  sender.join();
  EXPECT_EQ(sent, 100000);
  EXPECT_TRUE(received == content);
  EXPECT_EQ(begun, 100000);
  EXPECT_EQ(reached, 100000);
  EXPECT_EQ(ends, 1);
}

// A transmission that fails is an error, not a count of 0 that reads like
// an empty file sent.
TEST_F(SocketHandlerSendFileTest, ATransmissionToAResetPeerRaisesTheSocketError) {
  const rtl::String path = MakeFile("file.bin", Pattern(200000));
  testposix::CloseWithReset(peer_);
  peer_ = -1;
  ASSERT_TRUE(testposix::WaitNotEstablished(static_cast<int>(Socket()), 5000));
  try {
    handler_->SendFile(path, true);
    FAIL() << "a failed transmission was reported as sent";
  } catch (const ENetSocketError& e) {
    EXPECT_EQ(e.LastError, Id_WSAECONNRESET);
  }
}

}  // namespace
