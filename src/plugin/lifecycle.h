#pragma once
#include <cstdint>

namespace plugin {

// How the last close runs: normally, or while the process terminates (its
// other threads are already gone, so nothing is waited for or asked).
struct CloseMode {
  bool skipWaits = false;
};

void LastClose(const CloseMode& mode);

}  // namespace plugin
