/*
 * Holds the process-wide choice of bridge table, falling back to the default when none is
 * installed.
 */
#include "platform/ft60x.h"

#include <atomic>

namespace ft60x {
namespace {

std::atomic<const Api*> g_installed{nullptr};

}  // namespace

const Api& Bridge() {
  const Api* api = g_installed.load(std::memory_order_acquire);
  return api ? *api : DefaultBridge();
}

// Only the pointer is kept, so the table must outlive its use.
void InstallBridge(const Api* api) { g_installed.store(api, std::memory_order_release); }

}  // namespace ft60x
