#include <windows.h>

#include "platform/ft60x.h"

namespace ft60x {
namespace {

template <typename Fn>
bool Resolve(HMODULE lib, const char* name, Fn& slot) {
  FARPROC proc = GetProcAddress(lib, name);
  if (!proc) return false;
  slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
  return true;
}

// All the calls or none: a partial table would fail somewhere in the
// middle of an open instead of at the device list.
Api Load() {
  // No error dialog when the library or one it depends on is absent.
  DWORD oldMode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
  HMODULE lib = LoadLibraryW(L"FTD3XXWU.DLL");
  SetThreadErrorMode(oldMode, nullptr);
  if (!lib) return MissingBridge();

  Api api{};
  bool complete = true;
#define KXJ_RESOLVE(name, params, args) complete = complete && Resolve(lib, "FT_" #name, api.FT_##name);
  KXJ_FT60X_CALLS(KXJ_RESOLVE)
#undef KXJ_RESOLVE
  if (!complete) {
    FreeLibrary(lib);
    return MissingBridge();
  }
  // Kept loaded for the life of the process: unloading it from our own
  // detach would run under the loader lock.
  return api;
}

}  // namespace

// Loaded at the first use, once, whichever thread gets there first. The
// first use must not be inside DllMain (LoadLibrary under the loader lock).
const Api& DefaultBridge() {
  static const Api api = Load();
  return api;
}

}  // namespace ft60x
