// The adapter-listing records over given address lists: the size protocol a
// caller grows its buffer by, and the chains it then walks in place.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/net/iphlpapi/interface_addresses.h"
#include "tests/platform/net/iphlpapi/made_up_addresses.h"

using iphlptest::V4;
using iphlptest::V6;
using platform::net::InterfaceAddress;

namespace {

// Adapters interleaved, both families, loopback and a tentative address.
std::vector<InterfaceAddress> Mixed() {
  return {V4("eth0", 4, 0xC0000202, 24),
          V4("lo", 1, 0x7F000001, 8, true),
          V6("eth0", 4, {0xFD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02}, ws::WS_IpDadStateTentative),
          V4("eth1", 7, 0x0A000001, 16),
          V6("lo", 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, ws::WS_IpDadStatePreferred, true),
          V4("eth0", 4, 0xC6336401, 32)};
}

std::string Dotted(const void* networkOrder) {
  const auto* b = static_cast<const std::uint8_t*>(networkOrder);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
         std::to_string(b[3]);
}

constexpr unsigned char kGuard = 0xA5;

// A caller's buffer: 8-aligned like the records inside it, with guard bytes
// past the room it announces.
struct Buffer {
  explicit Buffer(std::size_t room) : words((room + 64) / 8 + 1), room(room) {
    std::memset(words.data(), kGuard, words.size() * 8);
  }
  template <class T>
  T* As() {
    return reinterpret_cast<T*>(words.data());
  }
  const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(words.data()); }
  bool UntouchedFrom(std::size_t at) const {
    for (std::size_t i = at; i < words.size() * 8; ++i)
      if (Bytes()[i] != kGuard) return false;
    return true;
  }
  bool Holds(const void* p, std::size_t size) const {
    const auto* c = static_cast<const unsigned char*>(p);
    return c >= Bytes() && c + size <= Bytes() + room && reinterpret_cast<std::uintptr_t>(c) % 8 == 0;
  }
  std::vector<std::uint64_t> words;
  std::size_t room;
};

// Fills a buffer the way the callers do: ask for the size, then fill.
template <class Fill>
Buffer Filled(Fill fill, std::uint32_t growCode) {
  std::uint32_t size = 0;
  EXPECT_EQ(fill(nullptr, &size), growCode);
  Buffer b(size);
  EXPECT_EQ(fill(&b, &size), ws::WS_ERROR_SUCCESS);
  EXPECT_TRUE(b.UntouchedFrom(size));
  return b;
}

using FillFn = std::function<std::uint32_t(Buffer*, std::uint32_t*)>;

FillFn Addresses(std::vector<InterfaceAddress> list) {
  return [list](Buffer* b, std::uint32_t* size) {
    return platform::net::FillAdaptersAddresses(list, b ? b->As<ws::IP_ADAPTER_ADDRESSES>() : nullptr, size);
  };
}
FillFn Info(std::vector<InterfaceAddress> list) {
  return [list](Buffer* b, std::uint32_t* size) {
    return platform::net::FillAdaptersInfo(list, b ? b->As<ws::IP_ADAPTER_INFO>() : nullptr, size);
  };
}
FillFn Table(std::vector<InterfaceAddress> list) {
  return [list](Buffer* b, std::uint32_t* size) {
    return platform::net::FillIpAddrTable(list, b ? b->As<ws::MIB_IPADDRTABLE>() : nullptr, size);
  };
}
FillFn UniDirectional() {
  return [](Buffer* b, std::uint32_t* size) {
    return platform::net::FillUniDirectionalAdapterInfo(
        b ? b->As<ws::IP_UNIDIRECTIONAL_ADAPTER_ADDRESS>() : nullptr, size);
  };
}

TEST(AdapterRecords, SizeProtocol) {
  struct Case {
    const char* name;
    FillFn fill;
    std::uint32_t growCode;
  } cases[] = {{"adapter addresses", Addresses(Mixed()), ws::WS_ERROR_BUFFER_OVERFLOW},
               {"adapter information", Info(Mixed()), ws::WS_ERROR_BUFFER_OVERFLOW},
               {"address table", Table(Mixed()), ws::WS_ERROR_INSUFFICIENT_BUFFER},
               {"address table, no addresses", Table({}), ws::WS_ERROR_INSUFFICIENT_BUFFER},
               {"receive-only adapters", UniDirectional(), ws::WS_ERROR_MORE_DATA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer any(64);
    EXPECT_EQ(c.fill(&any, nullptr), ws::WS_ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(any.UntouchedFrom(0));

    // No buffer: the size needed, whatever size was claimed.
    std::uint32_t need = 12345678;
    ASSERT_EQ(c.fill(nullptr, &need), c.growCode);
    ASSERT_GT(need, 0u);
    ASSERT_LT(need, 4096u);

    // One byte short: the same answer, and nothing written.
    Buffer shortOne(need);
    std::uint32_t size = need - 1;
    EXPECT_EQ(c.fill(&shortOne, &size), c.growCode);
    EXPECT_EQ(size, need);
    EXPECT_TRUE(shortOne.UntouchedFrom(0));

    // Exactly the size asked: filled, and not a byte beyond it.
    Buffer exact(need);
    size = need;
    EXPECT_EQ(c.fill(&exact, &size), ws::WS_ERROR_SUCCESS);
    EXPECT_TRUE(exact.UntouchedFrom(need));
  }
}

TEST(AdapterRecords, NothingToListIsNoData) {
  const std::vector<InterfaceAddress> loopbackAndV6 = {
      V4("lo", 1, 0x7F000001, 8, true), V6("eth0", 2, {0xFE, 0x80}, ws::WS_IpDadStatePreferred)};
  struct Case {
    const char* name;
    FillFn fill;
  } cases[] = {{"adapter addresses, empty", Addresses({})},
               {"adapter information, empty", Info({})},
               {"adapter information, only loopback and IPv6", Info(loopbackAndV6)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer b(256);
    std::uint32_t size = 256;
    EXPECT_EQ(c.fill(&b, &size), ws::WS_ERROR_NO_DATA);
    EXPECT_TRUE(b.UntouchedFrom(0));
  }
}

TEST(AdapterRecords, AdapterAddressChain) {
  const std::vector<InterfaceAddress> list = Mixed();
  Buffer b = Filled(Addresses(list), ws::WS_ERROR_BUFFER_OVERFLOW);

  struct Unicast {
    int family;
    std::string address;  // dotted IPv4, or first and last byte of IPv6
    int prefix, dad;
    bool operator==(const Unicast&) const = default;
  };
  struct Adapter {
    std::string name;
    std::uint32_t ifIndex, ipv6Index, ifType;
    int operStatus;
    std::vector<Unicast> unicast;
    bool operator==(const Adapter&) const = default;
  };
  std::vector<Adapter> seen;
  for (const auto* a = b.As<ws::IP_ADAPTER_ADDRESSES>(); a && seen.size() < 10; a = a->Next) {
    ASSERT_TRUE(b.Holds(a, sizeof *a));
    EXPECT_EQ(a->Length, sizeof *a);
    EXPECT_EQ(a->Flags & ws::WS_IP_ADAPTER_RECEIVE_ONLY, 0u);
    ASSERT_TRUE(b.Holds(a->AdapterName, std::strlen(a->AdapterName) + 1));
    Adapter got{a->AdapterName, a->IfIndex, a->Ipv6IfIndex, a->IfType, a->OperStatus, {}};
    for (const auto* u = a->FirstUnicastAddress; u && got.unicast.size() < 10; u = u->Next) {
      ASSERT_TRUE(b.Holds(u, sizeof *u));
      EXPECT_EQ(u->Length, sizeof *u);
      const ws::sockaddr* sa = u->Address.lpSockaddr;
      ASSERT_TRUE(b.Holds(sa, static_cast<std::size_t>(u->Address.iSockaddrLength)));
      if (sa->sa_family == ws::WS_AF_INET) {
        EXPECT_EQ(u->Address.iSockaddrLength, static_cast<int>(sizeof(ws::sockaddr_in)));
        got.unicast.push_back({ws::WS_AF_INET,
                               Dotted(&reinterpret_cast<const ws::sockaddr_in*>(sa)->sin_addr),
                               u->OnLinkPrefixLength, u->DadState});
      } else {
        EXPECT_EQ(u->Address.iSockaddrLength, static_cast<int>(sizeof(ws::sockaddr_in6)));
        const auto* s6 = reinterpret_cast<const ws::sockaddr_in6*>(sa);
        got.unicast.push_back(
            {sa->sa_family,
             std::to_string(s6->sin6_addr.s6_addr[0]) + ".." + std::to_string(s6->sin6_addr.s6_addr[15]),
             u->OnLinkPrefixLength, u->DadState});
      }
    }
    seen.push_back(got);
  }
  // Adapters in the order their first address came, each with all of its
  // addresses in their order.
  const int preferred = ws::WS_IpDadStatePreferred, tentative = ws::WS_IpDadStateTentative;
  EXPECT_EQ(seen,
            (std::vector<Adapter>{
                {"eth0",
                 4,
                 4,
                 6,
                 1,
                 {{ws::WS_AF_INET, "192.0.2.2", 24, preferred},
                  {ws::WS_AF_INET6, "253..2", 64, tentative},
                  {ws::WS_AF_INET, "198.51.100.1", 32, preferred}}},
                {"lo",
                 1,
                 1,
                 ws::WS_IF_TYPE_SOFTWARE_LOOPBACK,
                 1,
                 {{ws::WS_AF_INET, "127.0.0.1", 8, preferred}, {ws::WS_AF_INET6, "0..1", 64, preferred}}},
                {"eth1", 7, 7, 6, 1, {{ws::WS_AF_INET, "10.0.0.1", 16, preferred}}}}));
}

TEST(AdapterRecords, AdapterInformationChain) {
  // A name longer than the record's field is cut, never written past it.
  const std::string longName(300, 'n');
  const std::vector<InterfaceAddress> list = {
      V4("lo", 1, 0x7F000001, 8, true),
      V4("eth0", 4, 0xC0000202, 24),
      V6("eth0", 4, {0xFD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02}, ws::WS_IpDadStatePreferred),
      V4(longName, 9, 0x0A010203, 0),
      V4("eth0", 4, 0xC6336401, 32),
      V4("eth0", 4, 0xAC100001, 12)};
  Buffer b = Filled(Info(list), ws::WS_ERROR_BUFFER_OVERFLOW);

  struct Adapter {
    std::string name, description;
    std::uint32_t index, comboIndex, type;
    std::vector<std::string> addresses;  // "address/mask"
    bool operator==(const Adapter&) const = default;
  };
  std::vector<Adapter> seen;
  for (const auto* a = b.As<ws::IP_ADAPTER_INFO>(); a && seen.size() < 10; a = a->Next) {
    ASSERT_TRUE(b.Holds(a, sizeof *a));
    ASSERT_NE(std::memchr(a->AdapterName, 0, sizeof a->AdapterName), nullptr);
    ASSERT_NE(std::memchr(a->Description, 0, sizeof a->Description), nullptr);
    Adapter got{a->AdapterName, a->Description, a->Index, a->ComboIndex, a->Type, {}};
    for (const ws::IP_ADDR_STRING* s = &a->IpAddressList; s && got.addresses.size() < 10; s = s->Next) {
      if (s != &a->IpAddressList) {
        ASSERT_TRUE(b.Holds(s, sizeof *s));
      }
      ASSERT_NE(std::memchr(s->IpAddress, 0, sizeof s->IpAddress), nullptr);
      ASSERT_NE(std::memchr(s->IpMask, 0, sizeof s->IpMask), nullptr);
      got.addresses.push_back(std::string(s->IpAddress) + "/" + s->IpMask);
    }
    seen.push_back(got);
  }
  // IPv4 only, loopback left out.
  EXPECT_EQ(seen, (std::vector<Adapter>{
                      {"eth0",
                       "eth0",
                       4,
                       4,
                       6,
                       {"192.0.2.2/255.255.255.0", "198.51.100.1/255.255.255.255", "172.16.0.1/255.240.0.0"}},
                      {longName.substr(0, 259), longName.substr(0, 131), 9, 9, 6, {"10.1.2.3/0.0.0.0"}}}));
}

TEST(AdapterRecords, AddressTable) {
  Buffer b = Filled(Table(Mixed()), ws::WS_ERROR_INSUFFICIENT_BUFFER);
  const auto* t = b.As<ws::MIB_IPADDRTABLE>();
  std::vector<std::string> rows;
  for (std::uint32_t i = 0; i < t->dwNumEntries && i < 10; ++i) {
    const ws::MIB_IPADDRROW& r = t->table[i];
    ASSERT_TRUE(b.Holds(
        t, reinterpret_cast<const unsigned char*>(&r + 1) - reinterpret_cast<const unsigned char*>(t)));
    EXPECT_EQ(r.dwBCastAddr, 1u);
    rows.push_back(Dotted(&r.dwAddr) + "=" + Dotted(&r.dwMask) + " #" + std::to_string(r.dwIndex));
  }
  // Every IPv4 address, loopback included, in list order.
  EXPECT_EQ(rows, (std::vector<std::string>{"192.0.2.2=255.255.255.0 #4", "127.0.0.1=255.0.0.0 #1",
                                            "10.0.0.1=255.255.0.0 #7", "198.51.100.1=255.255.255.255 #4"}));

  Buffer none = Filled(Table({}), ws::WS_ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(none.As<ws::MIB_IPADDRTABLE>()->dwNumEntries, 0u);
}

TEST(AdapterRecords, NoReceiveOnlyAdapters) {
  Buffer b = Filled(UniDirectional(), ws::WS_ERROR_MORE_DATA);
  EXPECT_EQ(b.As<ws::IP_UNIDIRECTIONAL_ADAPTER_ADDRESS>()->NumAdapters, 0u);
}

TEST(AdapterRecords, LengthToIpv4Mask) {
  struct Case {
    std::uint32_t length, result;
    const char* mask;
  } cases[] = {{0, ws::WS_ERROR_SUCCESS, "0.0.0.0"},
               {1, ws::WS_ERROR_SUCCESS, "128.0.0.0"},
               {8, ws::WS_ERROR_SUCCESS, "255.0.0.0"},
               {20, ws::WS_ERROR_SUCCESS, "255.255.240.0"},
               {31, ws::WS_ERROR_SUCCESS, "255.255.255.254"},
               {32, ws::WS_ERROR_SUCCESS, "255.255.255.255"},
               {33, ws::WS_ERROR_INVALID_PARAMETER, "255.255.255.255"},
               {256 + 24, ws::WS_ERROR_INVALID_PARAMETER, "255.255.255.255"},
               {0xFFFFFFFFu, ws::WS_ERROR_INVALID_PARAMETER, "255.255.255.255"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::uint32_t mask = 0x12345678;
    EXPECT_EQ(platform::net::LengthToIpv4Mask(c.length, &mask), c.result);
    EXPECT_EQ(Dotted(&mask), c.mask);
  }
  EXPECT_EQ(platform::net::LengthToIpv4Mask(24, nullptr), ws::WS_ERROR_INVALID_PARAMETER);
}

}  // namespace
