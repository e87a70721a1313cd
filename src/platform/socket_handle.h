#pragma once
#include <cstdint>

namespace net {

// A socket handle as Winsock has it (an unsigned pointer-sized value);
// the native layer hands out handles of the same shape.
using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle kInvalidSocket = ~SocketHandle{0};

// An IPv4 endpoint; both fields in network byte order, as in a socket address.
struct Ipv4Endpoint {
  std::uint32_t addr = 0;
  std::uint16_t port = 0;
  bool operator==(const Ipv4Endpoint&) const = default;
};

}  // namespace net
