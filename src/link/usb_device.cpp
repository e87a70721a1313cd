/*
 * Hands out either a usable handle or null; setting the pipe timeouts is a separate call that
 * needs the open handle.
 */
#include "link/usb_device.h"

#include "common/receiver_state.h"

namespace rlink {

ft60x::FT_HANDLE OpenBridgeByDescription(bool* leftHandle) {
  const auto& ft = ft60x::Bridge();
  ft60x::FT_HANDLE h = nullptr;
  const auto st = ft.FT_Create(const_cast<char*>(common::kFTDeviceDescription), ft60x::FT_OPEN_BY_DESCRIPTION, &h);
  if (leftHandle) *leftHandle = false;
  // OK with a null handle counts as a failure too, but then there is nothing to close and
  // leftHandle stays false.
  if (st == ft60x::FT_OK && h) return h;
  if (h) {
    ft.FT_Close(h);
    if (leftHandle) *leftHandle = true;
  }
  return nullptr;
}

void SetPipeTimeouts(ft60x::FT_HANDLE h) {
  ft60x::Bridge().FT_SetPipeTimeout(h, common::kPipeCommandOut, kPipeTimeoutMs);
  ft60x::Bridge().FT_SetPipeTimeout(h, common::kPipeStreamIn, kPipeTimeoutMs);
}

std::uint32_t ListBridgeDevices() {
  DWORD count = 0;
  if (ft60x::Bridge().FT_CreateDeviceInfoList(&count) != ft60x::FT_OK) count = 0;
  common::FTDeviceCount = count;
  return count;
}

}  // namespace rlink
