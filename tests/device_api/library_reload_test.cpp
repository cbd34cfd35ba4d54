// A host that loads the library, opens a network link, shuts it down and
// unloads it, again and again: nothing of the network modules stays mapped,
// and no file or socket stays open.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool Mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(name) != std::string::npos) return true;
  return false;
}

int Open_Files() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(LibraryReload, TwentyLoadsLeaveNoNetworkModuleMapped) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  fcntl(listener, F_SETFL, O_NONBLOCK);
  const bool idn_before = Mapped("libidn2");
  const int files_before = Open_Files();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    void* lib = dlopen(JQ_API_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto init = reinterpret_cast<int32_t (*)()>(dlsym(lib, "JQ_Init"));
    auto deinit = reinterpret_cast<int32_t (*)()>(dlsym(lib, "JQ_DeInit"));
    auto open_net = reinterpret_cast<int32_t (*)(uint8_t, uint8_t, uint8_t, uint8_t, uint16_t)>(
        dlsym(lib, "JQ_Open_Net"));
    ASSERT_TRUE(init && deinit && open_net);
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(open_net(127, 0, 0, 1, ntohs(addr.sin_port)), 0);
    EXPECT_TRUE(Mapped("libjq_ws2_32.so"));
    const int accepted = accept(listener, nullptr, nullptr);
    EXPECT_EQ(deinit(), 0);
    if (accepted >= 0) close(accepted);
    EXPECT_EQ(dlclose(lib), 0);
    EXPECT_FALSE(Mapped("libjq_ws2_32.so"));
    EXPECT_FALSE(Mapped("libjq_iphlpapi.so"));
    if (!idn_before) {
      EXPECT_FALSE(Mapped("libidn2"));
    }
  }
  EXPECT_EQ(Open_Files(), files_before);
  close(listener);
}

}  // namespace
