#pragma once
#include "platform/sockets.h"

// IPv4 socket addresses of the system's own types (sockaddr_in, addrinfo),
// which both builds' headers declare with the same fields.
namespace net {

template <class SockaddrIn>
SockaddrIn SystemSockaddr(const Ipv4Endpoint& e, int afInet) {
  SockaddrIn sa{};
  sa.sin_family = static_cast<decltype(sa.sin_family)>(afInet);
  sa.sin_port = e.port;
  sa.sin_addr.s_addr = e.addr;
  return sa;
}

// What the system resolvers keep of a getaddrinfo list: its first IPv4
// result. 0, or kWsaNoData when it has none.
template <class AddrInfo, class SockaddrIn>
int FirstIpv4Result(const AddrInfo* list, int afInet, Ipv4Endpoint* out) {
  for (const AddrInfo* p = list; p; p = p->ai_next) {
    if (p->ai_family == afInet && p->ai_addrlen >= sizeof(SockaddrIn)) {
      const SockaddrIn* sa = reinterpret_cast<const SockaddrIn*>(p->ai_addr);
      *out = {static_cast<std::uint32_t>(sa->sin_addr.s_addr), sa->sin_port};
      return 0;
    }
  }
  return kWsaNoData;
}

}  // namespace net
