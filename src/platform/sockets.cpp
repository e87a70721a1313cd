#include "platform/sockets.h"

#include <atomic>

// The part of the socket layer that both builds share: the resolver seam.
namespace net {
namespace {

std::atomic<Resolver> g_resolver{nullptr};

}  // namespace

void InstallResolver(Resolver resolver) { g_resolver.store(resolver, std::memory_order_release); }

int getaddrinfo(const char* host, const char* service, Ipv4Endpoint* out) {
  const Resolver installed = g_resolver.load(std::memory_order_acquire);
  return (installed ? installed : SystemResolver)(host, service, out);
}

}  // namespace net
