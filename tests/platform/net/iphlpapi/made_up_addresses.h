// Interface addresses made up for the tests of the listing records, here
// and in the socket stack's local-address tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/net/iphlpapi/interface_addresses.h"

namespace iphlptest {

inline platform::net::InterfaceAddress Address(const std::string& adapter, std::uint32_t index, int family,
                                               std::uint8_t prefix, int dad, bool loopback) {
  platform::net::InterfaceAddress a{};
  a.adapter = adapter;
  a.index = index;
  a.loopback = loopback;
  a.family = family;
  a.prefixLength = prefix;
  a.dadState = dad;
  return a;
}

inline platform::net::InterfaceAddress V4(const std::string& adapter, std::uint32_t index,
                                          std::uint32_t hostOrder, std::uint8_t prefix,
                                          bool loopback = false) {
  auto a = Address(adapter, index, ws::WS_AF_INET, prefix, ws::WS_IpDadStatePreferred, loopback);
  for (int i = 0; i < 4; ++i) a.address[i] = static_cast<std::uint8_t>(hostOrder >> (24 - 8 * i));
  return a;
}

// Prefix length 64; `bytes` gives the address from its first byte on.
inline platform::net::InterfaceAddress V6(const std::string& adapter, std::uint32_t index,
                                          std::initializer_list<std::uint8_t> bytes, int dad,
                                          bool loopback = false) {
  auto a = Address(adapter, index, ws::WS_AF_INET6, 64, dad, loopback);
  std::memcpy(a.address, bytes.begin(), bytes.size() < 16 ? bytes.size() : 16);
  return a;
}

}  // namespace iphlptest
