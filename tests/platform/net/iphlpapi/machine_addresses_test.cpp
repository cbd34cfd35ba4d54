// What the listing reports for this machine, next to what the system itself
// says (getifaddrs): the machine may have any interfaces besides the
// loopback one, so every expectation is read from the system here.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/net/iphlpapi/interface_addresses.h"

using platform::net::InterfaceAddress;

namespace {

// One address of one interface: name, family, address text, prefix length.
using Entry = std::tuple<std::string, int, std::string, int>;

std::string Text(int family, const void* bytes) {
  char text[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(family == ws::WS_AF_INET ? AF_INET : AF_INET6, bytes, text, sizeof text);
  return text;
}

int PrefixOf(const ::sockaddr* mask) {
  if (!mask) return 0;
  const auto* b =
      mask->sa_family == AF_INET
          ? reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const ::sockaddr_in*>(mask)->sin_addr)
          : reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const ::sockaddr_in6*>(mask)->sin6_addr);
  const int bytes = mask->sa_family == AF_INET ? 4 : 16;
  int n = 0;
  for (int i = 0; i < bytes; ++i)
    for (int bit = 7; bit >= 0 && (b[i] >> bit & 1); --bit) ++n;
  return n;
}

// The addresses of the interfaces that are up, as the system reports them.
std::set<Entry> SystemAddresses(int family) {
  std::set<Entry> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || !(i->ifa_flags & IFF_UP)) continue;
    if (family == ws::WS_AF_INET && i->ifa_addr->sa_family == AF_INET)
      out.insert({i->ifa_name, family,
                  Text(family, &reinterpret_cast<const ::sockaddr_in*>(i->ifa_addr)->sin_addr),
                  PrefixOf(i->ifa_netmask)});
    if (family == ws::WS_AF_INET6 && i->ifa_addr->sa_family == AF_INET6)
      out.insert({i->ifa_name, family,
                  Text(family, &reinterpret_cast<const ::sockaddr_in6*>(i->ifa_addr)->sin6_addr),
                  PrefixOf(i->ifa_netmask)});
  }
  ::freeifaddrs(list);
  return out;
}

std::set<Entry> Listed(const std::vector<InterfaceAddress>& list, int family) {
  std::set<Entry> out;
  for (const InterfaceAddress& a : list)
    if (a.family == family) out.insert({a.adapter, family, Text(family, a.address), a.prefixLength});
  return out;
}

TEST(MachineAddresses, ListMatchesTheSystem) {
  const std::vector<InterfaceAddress> list = platform::net::ListInterfaceAddresses();
  const std::set<Entry> v4 = SystemAddresses(ws::WS_AF_INET);
  ASSERT_TRUE(v4.count({"lo", ws::WS_AF_INET, "127.0.0.1", 8}));
  EXPECT_EQ(Listed(list, ws::WS_AF_INET), v4);
  EXPECT_EQ(Listed(list, ws::WS_AF_INET6), SystemAddresses(ws::WS_AF_INET6));
  for (const InterfaceAddress& a : list) {
    SCOPED_TRACE(a.adapter + " " + Text(a.family, a.address));
    EXPECT_EQ(a.index, ::if_nametoindex(a.adapter.c_str()));
    EXPECT_EQ(a.loopback, a.adapter == "lo");
    EXPECT_GE(a.dadState, ws::WS_IpDadStateTentative);
    EXPECT_LE(a.dadState, ws::WS_IpDadStatePreferred);
    if (a.family == ws::WS_AF_INET) {
      EXPECT_EQ(a.dadState, ws::WS_IpDadStatePreferred);
    }
  }
}

// The module as the socket library loads it: by file, each function by its
// name.
class IphlpapiModule : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = ::dlopen(JQ_TEST_IPHLPAPI, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << ::dlerror();
  }
  void TearDown() override {
    if (handle_) ::dlclose(handle_);
  }
  template <class F>
  F* Function(const char* name) {
    void* p = ::dlsym(handle_, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F*>(p);
  }
  // Calls `fill` with a growing buffer as the callers do; answers the final
  // result, with the buffer in `words`.
  template <class Fill>
  static std::uint32_t Grow(std::vector<std::uint64_t>& words, std::uint32_t growCode, Fill fill) {
    std::uint32_t size = 16;
    std::uint32_t result = growCode;
    for (int tries = 0; tries < 5 && result == growCode; ++tries) {
      words.assign(size / 8 + 1, 0);
      result = fill(words.data(), &size);
    }
    return result;
  }

 private:
  void* handle_ = nullptr;
};

TEST_F(IphlpapiModule, ExportsDescribeThisMachine) {
  using AddressesFn =
      std::uint32_t(std::uint32_t, std::uint32_t, void*, ws::IP_ADAPTER_ADDRESSES*, std::uint32_t*);
  using InfoFn = std::uint32_t(ws::IP_ADAPTER_INFO*, std::uint32_t*);
  using TableFn = std::uint32_t(ws::MIB_IPADDRTABLE*, std::uint32_t*, int);
  using UniFn = std::uint32_t(ws::IP_UNIDIRECTIONAL_ADAPTER_ADDRESS*, std::uint32_t*);
  using MaskFn = std::uint32_t(std::uint32_t, std::uint32_t*);
  auto* getAddresses = Function<AddressesFn>("GetAdaptersAddresses");
  auto* getInfo = Function<InfoFn>("GetAdaptersInfo");
  auto* getTable = Function<TableFn>("GetIpAddrTable");
  auto* getUni = Function<UniFn>("GetUniDirectionalAdapterInfo");
  auto* toMask = Function<MaskFn>("ConvertLengthToIpv4Mask");
  ASSERT_TRUE(getAddresses && getInfo && getTable && getUni && toMask);

  const std::set<Entry> v4 = SystemAddresses(ws::WS_AF_INET);
  const std::set<Entry> v6 = SystemAddresses(ws::WS_AF_INET6);
  std::vector<std::uint64_t> words;

  // The adapter addresses: every address, each adapter typed.
  ASSERT_EQ(Grow(words, ws::WS_ERROR_BUFFER_OVERFLOW,
                 [&](void* b, std::uint32_t* size) {
                   return getAddresses(ws::WS_AF_UNSPEC, 0x2E, nullptr,
                                       static_cast<ws::IP_ADAPTER_ADDRESSES*>(b), size);
                 }),
            ws::WS_ERROR_SUCCESS);
  std::set<Entry> listed4, listed6;
  for (const auto* a = reinterpret_cast<const ws::IP_ADAPTER_ADDRESSES*>(words.data()); a; a = a->Next) {
    const std::string name = a->AdapterName;
    EXPECT_EQ(a->IfIndex, ::if_nametoindex(name.c_str())) << name;
    EXPECT_EQ(a->IfType == ws::WS_IF_TYPE_SOFTWARE_LOOPBACK, name == "lo") << name;
    for (const auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      const ws::sockaddr* sa = u->Address.lpSockaddr;
      if (sa->sa_family == ws::WS_AF_INET)
        listed4.insert({name, ws::WS_AF_INET,
                        Text(ws::WS_AF_INET, &reinterpret_cast<const ws::sockaddr_in*>(sa)->sin_addr),
                        u->OnLinkPrefixLength});
      else
        listed6.insert({name, ws::WS_AF_INET6,
                        Text(ws::WS_AF_INET6, &reinterpret_cast<const ws::sockaddr_in6*>(sa)->sin6_addr),
                        u->OnLinkPrefixLength});
    }
  }
  EXPECT_EQ(listed4, v4);
  EXPECT_EQ(listed6, v6);

  // The address table: every IPv4 address with its mask, loopback included.
  ASSERT_EQ(Grow(words, ws::WS_ERROR_INSUFFICIENT_BUFFER,
                 [&](void* b, std::uint32_t* size) {
                   return getTable(static_cast<ws::MIB_IPADDRTABLE*>(b), size, 0);
                 }),
            ws::WS_ERROR_SUCCESS);
  std::set<std::string> rows, expectedRows;
  const auto* table = reinterpret_cast<const ws::MIB_IPADDRTABLE*>(words.data());
  for (std::uint32_t i = 0; i < table->dwNumEntries; ++i)
    rows.insert(Text(ws::WS_AF_INET, &table->table[i].dwAddr) + "=" +
                Text(ws::WS_AF_INET, &table->table[i].dwMask));
  for (const auto& [name, family, address, prefix] : v4) {
    std::uint32_t mask = 0;
    EXPECT_EQ(toMask(static_cast<std::uint32_t>(prefix), &mask), ws::WS_ERROR_SUCCESS);
    expectedRows.insert(address + "=" + Text(ws::WS_AF_INET, &mask));
  }
  EXPECT_TRUE(rows.count("127.0.0.1=255.0.0.0"));
  EXPECT_EQ(rows, expectedRows);

  // The adapter information: IPv4 without loopback; none at all on a
  // machine with only the loopback interface.
  std::set<std::string> infoAddresses, expectedInfo;
  for (const auto& [name, family, address, prefix] : v4)
    if (name != "lo") expectedInfo.insert(name + " " + address);
  const std::uint32_t infoResult =
      Grow(words, ws::WS_ERROR_BUFFER_OVERFLOW,
           [&](void* b, std::uint32_t* size) { return getInfo(static_cast<ws::IP_ADAPTER_INFO*>(b), size); });
  if (expectedInfo.empty()) {
    EXPECT_EQ(infoResult, ws::WS_ERROR_NO_DATA);
  } else {
    ASSERT_EQ(infoResult, ws::WS_ERROR_SUCCESS);
    for (const auto* a = reinterpret_cast<const ws::IP_ADAPTER_INFO*>(words.data()); a; a = a->Next)
      for (const ws::IP_ADDR_STRING* s = &a->IpAddressList; s; s = s->Next)
        infoAddresses.insert(std::string(a->AdapterName) + " " + s->IpAddress);
    EXPECT_EQ(infoAddresses, expectedInfo);
  }

  ASSERT_EQ(Grow(words, ws::WS_ERROR_MORE_DATA,
                 [&](void* b, std::uint32_t* size) {
                   return getUni(static_cast<ws::IP_UNIDIRECTIONAL_ADAPTER_ADDRESS*>(b), size);
                 }),
            ws::WS_ERROR_SUCCESS);
  EXPECT_EQ(reinterpret_cast<const ws::IP_UNIDIRECTIONAL_ADAPTER_ADDRESS*>(words.data())->NumAdapters, 0u);
}

}  // namespace
