#include <windows.h>

#include "plugin/extio_exports.h"

// The loader's entry. At detach lpReserved is non-null when the process is
// terminating, in which case its other threads are already gone.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  plugin::LibraryEntry(instance, reason, reserved != nullptr);
  return TRUE;
}
