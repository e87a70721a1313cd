/*
 * Chooses the layer when the probe finds MSG_WAITALL not honoured, or when forced.
 */
#include "waitall_choice.h"

#include "platform/sockets_waitall_win32.h"

namespace net::waitall {

std::atomic<bool> ForceLayer{false};

bool InUse() { return Probe() != Provider::Honours || ForceLayer.load(std::memory_order_relaxed); }

}  // namespace net::waitall
