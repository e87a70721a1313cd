/*
 * Supplies a complete bridge table whose entries all fail with the same status and touch no
 * device. Callers can therefore call through any entry without a null check and meet the absence
 * as an ordinary error. Counts that callers may read afterwards are set to zero where a pointer
 * for them is given.
 */
#include "platform/ft60x.h"

namespace ft60x {
namespace {

// One failure for every call, so the caller's own failure paths decide.
constexpr FT_STATUS kMissing = FT_OTHER_ERROR;

FT_STATUS KXJ_STDCALL CreateDeviceInfoList(LPDWORD numDevices) {
  if (numDevices) *numDevices = 0;
  return kMissing;
}
// The handle is left unwritten, so a caller must go by the status.
FT_STATUS KXJ_STDCALL Create(PVOID, ULONG, FT_HANDLE*) { return kMissing; }
FT_STATUS KXJ_STDCALL Close(FT_HANDLE) { return kMissing; }
FT_STATUS KXJ_STDCALL SetSuspendTimeout(FT_HANDLE, ULONG) { return kMissing; }
FT_STATUS KXJ_STDCALL SetPipeTimeout(FT_HANDLE, UCHAR, ULONG) { return kMissing; }
FT_STATUS KXJ_STDCALL SetStreamPipe(FT_HANDLE, BOOLEAN, BOOLEAN, UCHAR, ULONG) { return kMissing; }
// Stands in for both reads and the write, which share one signature. It never returns
// FT_IO_PENDING, so no overlapped request is left outstanding.
FT_STATUS KXJ_STDCALL Transfer(FT_HANDLE, UCHAR, PUCHAR, ULONG, PULONG transferred, LPOVERLAPPED) {
  if (transferred) *transferred = 0;
  return kMissing;
}
FT_STATUS KXJ_STDCALL InitializeOverlapped(FT_HANDLE, LPOVERLAPPED) { return kMissing; }
FT_STATUS KXJ_STDCALL GetOverlappedResult(FT_HANDLE, LPOVERLAPPED, PULONG transferred, BOOL) {
  if (transferred) *transferred = 0;
  return kMissing;
}
FT_STATUS KXJ_STDCALL ReleaseOverlapped(FT_HANDLE, LPOVERLAPPED) { return kMissing; }
FT_STATUS KXJ_STDCALL AbortPipe(FT_HANDLE, UCHAR) { return kMissing; }
FT_STATUS KXJ_STDCALL ClearStreamPipe(FT_HANDLE, BOOLEAN, BOOLEAN, UCHAR) { return kMissing; }
FT_STATUS KXJ_STDCALL CycleDevicePort(FT_HANDLE) { return kMissing; }

// Designated initializers must follow the member order of Api. An entry left out would be a null
// pointer, so a new member needs a stub here too.
constexpr Api kMissingApi = {
    .FT_CreateDeviceInfoList = CreateDeviceInfoList,
    .FT_Create = Create,
    .FT_Close = Close,
    .FT_SetSuspendTimeout = SetSuspendTimeout,
    .FT_SetPipeTimeout = SetPipeTimeout,
    .FT_SetStreamPipe = SetStreamPipe,
    .FT_ReadPipe = Transfer,
    .FT_ReadPipeEx = Transfer,
    .FT_WritePipe = Transfer,
    .FT_InitializeOverlapped = InitializeOverlapped,
    .FT_GetOverlappedResult = GetOverlappedResult,
    .FT_ReleaseOverlapped = ReleaseOverlapped,
    .FT_AbortPipe = AbortPipe,
    .FT_ClearStreamPipe = ClearStreamPipe,
    .FT_CycleDevicePort = CycleDevicePort,
};

}  // namespace

// The table has static storage, so the reference stays valid for the life of the process.
const Api& MissingBridge() { return kMissingApi; }

}  // namespace ft60x
