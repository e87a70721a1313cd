#pragma once
#include <cstdint>

namespace plugin {

// How the last close runs: normally, or while the process terminates (its
// other threads are already gone, so nothing is waited for or asked).
struct CloseMode {
  bool skipWaits = false;
};

void LastClose(const CloseMode& mode);

// The LAN stop frame of a stream (TCP or UDP) on the TCP connection, when open.
void SendLANStopFrame(std::uint8_t transport);

}  // namespace plugin
