#pragma once
#include <atomic>

// The socket tests' own choice of where MSG_WAITALL receives go: linked in
// place of the library's, it also sends them through the layer while set.
namespace net::waitall {
extern std::atomic<bool> ForceLayer;
}
