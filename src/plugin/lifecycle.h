#pragma once
#include <cstdint>

namespace plugin {

// How the last close runs: normally; from the library's entry routine, under
// the loader's lock, where nothing is asked of the user, no messages are
// pumped and Winsock is left alone; or while the process terminates (its
// other threads are already gone, so nothing is waited for either).
struct CloseMode {
  bool skipWaits = false;
  bool fromLoader = false;
};

void LastClose(const CloseMode& mode);

}  // namespace plugin
