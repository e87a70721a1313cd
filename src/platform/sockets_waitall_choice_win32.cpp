/*
 * Turns the layer on for each probe verdict but Honours, so Refuses counts too.
 */
#include "platform/sockets_waitall_win32.h"

namespace net::waitall {

bool InUse() { return Probe() != Provider::Honours; }

}  // namespace net::waitall
