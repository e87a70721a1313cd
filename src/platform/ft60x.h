#pragma once
#include <cstddef>

#include "platform/calling.h"
#include "platform/ft60x_calls.h"
#include "platform/win_types.h"

// Our own view of the FT60x bridge library: the calls the link code makes,
// as a table of function pointers. The library is loaded at run time, so a
// machine without it still runs the plug-in (over the LAN).
namespace ft60x {

using FT_STATUS = ULONG;
using FT_HANDLE = PVOID;

// Status words. Only FT_OK and FT_IO_PENDING mean anything to callers; the
// failure codes are ours and just have to be distinct and non-zero.
inline constexpr FT_STATUS FT_OK = 0;
inline constexpr FT_STATUS FT_INVALID_HANDLE = 1;
inline constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;  // e.g. already open elsewhere
inline constexpr FT_STATUS FT_IO_ERROR = 4;
inline constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
inline constexpr FT_STATUS FT_TIMEOUT = 19;
inline constexpr FT_STATUS FT_IO_PENDING = 24;
inline constexpr FT_STATUS FT_IO_INCOMPLETE = 25;
inline constexpr FT_STATUS FT_ABORTED = 26;
inline constexpr FT_STATUS FT_OTHER_ERROR = 32;

inline constexpr ULONG FT_OPEN_BY_DESCRIPTION = 2;

// The bridge's stream unit.
inline constexpr std::size_t kPacketBytes = 4096;

struct Api {
#define KXJ_FT60X_SLOT(name, params, args) FT_STATUS(KXJ_STDCALL* FT_##name) params;
  KXJ_FT60X_CALLS(KXJ_FT60X_SLOT)
#undef KXJ_FT60X_SLOT
};
inline constexpr int kCallCount = 0
#define KXJ_FT60X_COUNT(name, params, args) +1
    KXJ_FT60X_CALLS(KXJ_FT60X_COUNT)
#undef KXJ_FT60X_COUNT
    ;

// The table in use: an installed one, else the default.
const Api& Bridge();
// Installs a table (nullptr restores the default). Not while calls are running.
void InstallBridge(const Api* api);

// What a machine without the library gets: every call fails, the device
// list with a count of 0.
const Api& MissingBridge();
// The platform's own table: the loaded library on Windows, else MissingBridge.
const Api& DefaultBridge();

}  // namespace ft60x
