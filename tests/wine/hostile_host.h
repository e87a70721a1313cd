#pragma once
#include <windows.h>

#include <string>

// Hosts that are not polite: they close from their own window procedure
// while our code pumps, from inside our notifications and sample callbacks,
// from other threads, and unload from another thread or while a callback
// holds one of our threads. `mode` names the case ("hostile-..."). Sets
// `unloaded` when the case freed the library itself. Returns the number of
// failed checks.
int RunHostile(HMODULE dll, const std::string& mode, bool& unloaded);
