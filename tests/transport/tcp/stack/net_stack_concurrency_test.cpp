// The global stack's usage count under many threads, and a socket closed
// from another thread while a connect on it still waits.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "transport/tcp/stack/net_buffer.h"
#include "transport/tcp/stack/net_component.h"
#include "transport/tcp/stack/net_socket_handle.h"
#include "tests/transport/tcp/net_stack_fixture.h"

using namespace net;

namespace {

// True while thread `tid` of this process waits in connect(2).
bool In_Connect(pid_t tid) {
  if (tid == 0) return false;
  std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return (f >> number) && number == SYS_connect;
}

class StackThreads : public ::testing::Test {
 protected:
  void SetUp() override { NetStackFixture::UseModules(); }
  void TearDown() override {
    EXPECT_EQ(StackUsers(), 0);
    EXPECT_EQ(GlobalStack(), nullptr);
    UnloadStackLibraries();
  }
};

TEST_F(StackThreads, ComponentsAndBuffersOnManyThreads) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&failures] {
      try {
        for (int i = 0; i < 100; ++i) {
          auto* c = NetCreate<TNetComponent>(nullptr);
          TNetBuffer b;
          b.Append({1, 2, 3});
          if (GlobalStack() == nullptr || StackUsers() < 2) ++failures;
          ui::Free(c);
        }
      } catch (...) {
        ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
}

TEST_F(StackThreads, ShuttingTheSocketEndsAPendingConnect) {
  TNetStackUse use;
  TNetStack& stack = *GlobalStack();
  // A listener whose accept queue is full drops further connection requests,
  // so the next connect waits in the system.
  TNetSocketHandle server;
  server.OpenSocket();
  server.SetIP(u"127.0.0.1");
  server.BindLocal();
  stack.ListenOn(server.SocketHandle(), 0);
  auto queued = std::make_unique<TNetSocketHandle>();
  queued->OpenSocket();
  queued->SetPeerAddress(u"127.0.0.1", server.Port(), Id_IPv4);
  queued->ConnectPeer();

  TNetSocketHandle pending;
  pending.OpenSocket();
  pending.SetPeerAddress(u"127.0.0.1", server.Port(), Id_IPv4);
  std::atomic<bool> done{false};
  std::atomic<bool> raised{false};
  std::atomic<pid_t> connector_tid{0};
  std::thread connector([&] {
    connector_tid = static_cast<pid_t>(::syscall(SYS_gettid));
    try {
      pending.ConnectPeer();
    } catch (const ENetSocketError&) {
      raised = true;
    }
    done = true;
  });
  // The shut must come while the connect waits in the system.
  const auto entered = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && !In_Connect(connector_tid) && std::chrono::steady_clock::now() < entered)
    std::this_thread::yield();
  if (done) {
    connector.join();
    GTEST_SKIP() << "this system accepted the connection without waiting";
  }
  const auto start = std::chrono::steady_clock::now();
  pending.ShutSocket();
  while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
    std::this_thread::yield();
  if (!done) {
    // The connect thread still uses this frame's objects: end the program
    // rather than leave it running or wait for the system's own time-out.
    std::fprintf(stderr, "the pending connect did not end after the socket was shut\n");
    std::_Exit(1);
  }
  connector.join();
  EXPECT_TRUE(raised);
  EXPECT_FALSE(pending.HasHandle());
}

}  // namespace
