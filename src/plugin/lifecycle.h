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

// The steps of the first open, each of which may fail; a failed one undoes
// everything the open started.
enum class FirstOpenStep { Pool, Queues, Window, Show, Links, Settings, Finish };
// Called before each step (tests inject failures here); null in the product.
extern void (*FirstOpenStepHook)(FirstOpenStep);

}  // namespace plugin
