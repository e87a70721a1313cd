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

// All fifteen calls or none: a partial table would fail somewhere in the
// middle of an open instead of at the device list.
Api Load() {
  // No error dialog when the library or one it depends on is absent.
  DWORD oldMode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
  HMODULE lib = LoadLibraryW(L"FTD3XXWU.DLL");
  SetThreadErrorMode(oldMode, nullptr);
  if (!lib) return MissingBridge();

  Api api{};
#define KXJ_RESOLVE(name) Resolve(lib, #name, api.name)
  const bool complete = KXJ_RESOLVE(FT_CreateDeviceInfoList) && KXJ_RESOLVE(FT_Create) && KXJ_RESOLVE(FT_Close) &&
                        KXJ_RESOLVE(FT_SetSuspendTimeout) && KXJ_RESOLVE(FT_SetPipeTimeout) &&
                        KXJ_RESOLVE(FT_SetStreamPipe) && KXJ_RESOLVE(FT_ReadPipe) && KXJ_RESOLVE(FT_ReadPipeEx) &&
                        KXJ_RESOLVE(FT_WritePipe) && KXJ_RESOLVE(FT_InitializeOverlapped) &&
                        KXJ_RESOLVE(FT_GetOverlappedResult) && KXJ_RESOLVE(FT_ReleaseOverlapped) &&
                        KXJ_RESOLVE(FT_AbortPipe) && KXJ_RESOLVE(FT_ClearStreamPipe) && KXJ_RESOLVE(FT_CycleDevicePort);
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
