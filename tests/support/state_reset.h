#pragma once
// The tests run many "loads" of the plug-in in one process: these put the
// shared state back to its load-time values. Test code only, never in the DLL.
namespace common {
void ResetReceiverStateForTest();
}  // namespace common

namespace rlink {
void ResetSenderStateForTest();
}  // namespace rlink
