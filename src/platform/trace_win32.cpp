#include <windows.h>

#include "platform/trace.h"

namespace plat {

// The debug output costs little with no viewer attached, and failures are rare.
bool TraceListening() noexcept { return true; }
void TraceLine(const char* line) noexcept { OutputDebugStringA(line); }

}  // namespace plat
