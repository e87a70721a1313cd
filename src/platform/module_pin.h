#pragma once

namespace plat {

// A thread of ours still runs this module's code (or will return into it)
// while the module is being unloaded: it stays mapped for the rest of the
// process instead. Without a loader (native builds) nothing is unmapped.
void KeepModuleMapped();
// Whether KeepModuleMapped was called (for tests and the entry routine).
bool ModuleKeptMapped();

}  // namespace plat
