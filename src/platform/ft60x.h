#pragma once
#include <cstddef>

#include "platform/calling.h"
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
inline constexpr FT_STATUS FT_ABORTED = 26;
inline constexpr FT_STATUS FT_OTHER_ERROR = 32;

inline constexpr ULONG FT_OPEN_BY_DESCRIPTION = 2;

// The two pipes of the receiver's bridge and its stream unit.
inline constexpr UCHAR kCommandPipe = 0x02;
inline constexpr UCHAR kStreamPipe = 0x82;
inline constexpr std::size_t kPacketBytes = 4096;

struct Api {
  FT_STATUS(KXJ_STDCALL* FT_CreateDeviceInfoList)(LPDWORD numDevices);
  FT_STATUS(KXJ_STDCALL* FT_Create)(PVOID arg, ULONG flags, FT_HANDLE* handle);
  FT_STATUS(KXJ_STDCALL* FT_Close)(FT_HANDLE handle);
  FT_STATUS(KXJ_STDCALL* FT_SetSuspendTimeout)(FT_HANDLE handle, ULONG timeout);
  FT_STATUS(KXJ_STDCALL* FT_SetPipeTimeout)(FT_HANDLE handle, UCHAR pipe, ULONG timeoutMs);
  FT_STATUS(KXJ_STDCALL* FT_SetStreamPipe)(FT_HANDLE handle, BOOLEAN allWritePipes, BOOLEAN allReadPipes,
                                           UCHAR pipe, ULONG streamSize);
  FT_STATUS(KXJ_STDCALL* FT_ReadPipe)(FT_HANDLE handle, UCHAR pipe, PUCHAR buffer, ULONG length,
                                      PULONG transferred, LPOVERLAPPED overlapped);
  FT_STATUS(KXJ_STDCALL* FT_ReadPipeEx)(FT_HANDLE handle, UCHAR pipe, PUCHAR buffer, ULONG length,
                                        PULONG transferred, LPOVERLAPPED overlapped);
  FT_STATUS(KXJ_STDCALL* FT_WritePipe)(FT_HANDLE handle, UCHAR pipe, PUCHAR buffer, ULONG length,
                                       PULONG transferred, LPOVERLAPPED overlapped);
  FT_STATUS(KXJ_STDCALL* FT_InitializeOverlapped)(FT_HANDLE handle, LPOVERLAPPED overlapped);
  FT_STATUS(KXJ_STDCALL* FT_GetOverlappedResult)(FT_HANDLE handle, LPOVERLAPPED overlapped, PULONG transferred,
                                                 BOOL wait);
  FT_STATUS(KXJ_STDCALL* FT_ReleaseOverlapped)(FT_HANDLE handle, LPOVERLAPPED overlapped);
  FT_STATUS(KXJ_STDCALL* FT_AbortPipe)(FT_HANDLE handle, UCHAR pipe);
  FT_STATUS(KXJ_STDCALL* FT_ClearStreamPipe)(FT_HANDLE handle, BOOLEAN allWritePipes, BOOLEAN allReadPipes,
                                             UCHAR pipe);
  FT_STATUS(KXJ_STDCALL* FT_CycleDevicePort)(FT_HANDLE handle);
};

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
