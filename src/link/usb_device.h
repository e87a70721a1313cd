#pragma once
#include <cstdint>

#include "platform/ft60x.h"

// The FT60x bridge as every opener reaches it: listed, and opened by its
// description.
namespace rlink {

// A blocked transfer on either pipe fails after this long.
inline constexpr ULONG kPipeTimeoutMs = 1900;

// Opens the bridge by its description. On failure a handle that the library
// wrote anyway is closed (and `leftHandle` tells so); the result is then null.
ft60x::FT_HANDLE OpenBridgeByDescription(bool* leftHandle = nullptr);

// Both pipes fail a blocked transfer after kPipeTimeoutMs.
void SetPipeTimeouts(ft60x::FT_HANDLE h);

// Fills FTDeviceCount from the device list, 0 when the list fails; returns it.
std::uint32_t ListBridgeDevices();

}  // namespace rlink
