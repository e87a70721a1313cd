#include <cstdio>

#include "platform/ft60x.h"

// Run where no FTD3XXWU.DLL can be found: the loaded table must be the
// missing-library one, failing the device list so the plug-in takes the LAN.
int main() {
  DWORD count = 7;
  const ft60x::FT_STATUS st = ft60x::Bridge().FT_CreateDeviceInfoList(&count);
  const bool ok = st != ft60x::FT_OK && count == 0;
  std::printf("device list status %lu, count %lu: %s\n", static_cast<unsigned long>(st),
              static_cast<unsigned long>(count), ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
