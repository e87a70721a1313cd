/*
 * Forwards every call of a library-shaped function table to whichever simulated device is
 * installed at that moment. SetFt60xBridgeDevice publishes the device through one process-wide
 * atomic pointer, each table entry loads that pointer once per call, and Ft60xBridge hands out the
 * constant table. With a device installed, its status comes back unchanged; with none, the entries
 * answer by themselves. Swapping the device therefore also changes what a table handed out earlier
 * reaches.
 */
#include <atomic>

#include "sim/ft60x_sim.h"

// The library table over the current simulated device: free functions with
// the library's calling convention, so the same ones can be exported from a
// stand-in library later.
namespace sim {

using namespace ft60x;
using Call = Ft60xSim::Call;

namespace {

// Not owned: nothing here deletes the device or waits for calls in progress, so whoever installs
// it must keep it alive until calls that may have loaded the pointer have returned.
std::atomic<Ft60xSim*> g_device{nullptr};

// The acquire pairs with the release store in SetFt60xBridgeDevice, so a thread that sees the
// pointer also sees the setup done before it was published. Callers keep the result in a local, so
// that the null test and the call use the same device.
Ft60xSim* Device() { return g_device.load(std::memory_order_acquire); }

FT_STATUS KXJ_STDCALL CreateDeviceInfoList(LPDWORD numDevices) {
  if (Ft60xSim* d = Device()) return d->CreateDeviceInfoList(numDevices);
  // Needed only without a device, because the write below would go through a null pointer; with
  // one, the pointer is passed on as it came.
  if (!numDevices) return FT_INVALID_PARAMETER;
  *numDevices = 0;  // a library with nothing attached
  return FT_OK;
}

FT_STATUS KXJ_STDCALL Create(PVOID arg, ULONG flags, FT_HANDLE* handle) {
  Ft60xSim* d = Device();
  // No handle exists yet at this point, so a missing device is reported as not found, and the
  // handle output stays unwritten.
  return d ? d->Create(arg, flags, handle) : FT_DEVICE_NOT_FOUND;
}

FT_STATUS KXJ_STDCALL Close(FT_HANDLE h) {
  Ft60xSim* d = Device();
  return d ? d->Close(h) : FT_INVALID_HANDLE;
}

FT_STATUS KXJ_STDCALL SetSuspendTimeout(FT_HANDLE h, ULONG timeout) {
  Ft60xSim* d = Device();
  return d ? d->SetSuspendTimeout(h, timeout) : FT_INVALID_HANDLE;
}

FT_STATUS KXJ_STDCALL SetPipeTimeout(FT_HANDLE h, UCHAR pipe, ULONG ms) {
  Ft60xSim* d = Device();
  return d ? d->SetPipeTimeout(h, pipe, ms) : FT_INVALID_HANDLE;
}

FT_STATUS KXJ_STDCALL SetStreamPipe(FT_HANDLE h, BOOLEAN allWrite, BOOLEAN allRead, UCHAR pipe, ULONG size) {
  Ft60xSim* d = Device();
  return d ? d->SetStreamPipe(h, allWrite, allRead, pipe, size) : FT_INVALID_HANDLE;
}

FT_STATUS KXJ_STDCALL ReadPipe(FT_HANDLE h, UCHAR pipe, PUCHAR buf, ULONG len, PULONG n, LPOVERLAPPED ov) {
  Ft60xSim* d = Device();
  // ReadPipe and ReadPipeEx share one device method; the Call tag is what tells it which entry was
  // used.
  return d ? d->ReadPipe(Call::ReadPipe, h, pipe, buf, len, n, ov) : FT_INVALID_HANDLE;
}

FT_STATUS KXJ_STDCALL ReadPipeEx(FT_HANDLE h, UCHAR pipe, PUCHAR buf, ULONG len, PULONG n, LPOVERLAPPED ov) {
  Ft60xSim* d = Device();
  return d ? d->ReadPipe(Call::ReadPipeEx, h, pipe, buf, len, n, ov) : FT_INVALID_HANDLE;
}

FT_STATUS KXJ_STDCALL WritePipe(FT_HANDLE h, UCHAR pipe, PUCHAR buf, ULONG len, PULONG n, LPOVERLAPPED ov) {
  Ft60xSim* d = Device();
  return d ? d->WritePipe(h, pipe, buf, len, n, ov) : FT_INVALID_HANDLE;
}

FT_STATUS KXJ_STDCALL InitializeOverlapped(FT_HANDLE h, LPOVERLAPPED ov) {
  Ft60xSim* d = Device();
  return d ? d->InitializeOverlapped(h, ov) : FT_INVALID_HANDLE;
}

FT_STATUS KXJ_STDCALL GetOverlappedResult(FT_HANDLE h, LPOVERLAPPED ov, PULONG n, BOOL wait) {
  Ft60xSim* d = Device();
  return d ? d->GetOverlappedResult(h, ov, n, wait) : FT_INVALID_HANDLE;
}

FT_STATUS KXJ_STDCALL ReleaseOverlapped(FT_HANDLE h, LPOVERLAPPED ov) {
  Ft60xSim* d = Device();
  return d ? d->ReleaseOverlapped(h, ov) : FT_INVALID_HANDLE;
}

FT_STATUS KXJ_STDCALL AbortPipe(FT_HANDLE h, UCHAR pipe) {
  Ft60xSim* d = Device();
  return d ? d->AbortPipe(h, pipe) : FT_INVALID_HANDLE;
}

FT_STATUS KXJ_STDCALL ClearStreamPipe(FT_HANDLE h, BOOLEAN allWrite, BOOLEAN allRead, UCHAR pipe) {
  Ft60xSim* d = Device();
  return d ? d->ClearStreamPipe(h, allWrite, allRead, pipe) : FT_INVALID_HANDLE;
}

FT_STATUS KXJ_STDCALL CycleDevicePort(FT_HANDLE h) {
  Ft60xSim* d = Device();
  return d ? d->CycleDevicePort(h) : FT_INVALID_HANDLE;
}

// Designated initializers must follow the order of the fields in Api, and a function pointer left
// out would be null.
constexpr Api kSimApi = {
    .FT_CreateDeviceInfoList = CreateDeviceInfoList,
    .FT_Create = Create,
    .FT_Close = Close,
    .FT_SetSuspendTimeout = SetSuspendTimeout,
    .FT_SetPipeTimeout = SetPipeTimeout,
    .FT_SetStreamPipe = SetStreamPipe,
    .FT_ReadPipe = ReadPipe,
    .FT_ReadPipeEx = ReadPipeEx,
    .FT_WritePipe = WritePipe,
    .FT_InitializeOverlapped = InitializeOverlapped,
    .FT_GetOverlappedResult = GetOverlappedResult,
    .FT_ReleaseOverlapped = ReleaseOverlapped,
    .FT_AbortPipe = AbortPipe,
    .FT_ClearStreamPipe = ClearStreamPipe,
    .FT_CycleDevicePort = CycleDevicePort,
};

}  // namespace

// Passing null detaches the device, and later calls then get the answers for no device.
void SetFt60xBridgeDevice(Ft60xSim* device) { g_device.store(device, std::memory_order_release); }

const Api& Ft60xBridge() { return kSimApi; }

}  // namespace sim
