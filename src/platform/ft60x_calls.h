#pragma once
// The FT60x bridge library's calls that we use, once: the table, the
// loader, the missing library, the simulated bridge and the wine checks'
// stand-in library are all made from this list. Each entry is
// X(name without the FT_ prefix, (parameters), (the same names as arguments));
// every call returns FT_STATUS and is __stdcall.
#define KXJ_FT60X_CALLS(X)                                                                                          \
  X(CreateDeviceInfoList, (LPDWORD numDevices), (numDevices))                                                       \
  X(Create, (PVOID arg, ULONG flags, FT_HANDLE* handle), (arg, flags, handle))                                      \
  X(Close, (FT_HANDLE handle), (handle))                                                                            \
  X(SetSuspendTimeout, (FT_HANDLE handle, ULONG timeout), (handle, timeout))                                        \
  X(SetPipeTimeout, (FT_HANDLE handle, UCHAR pipe, ULONG timeoutMs), (handle, pipe, timeoutMs))                     \
  X(SetStreamPipe, (FT_HANDLE handle, BOOLEAN allWritePipes, BOOLEAN allReadPipes, UCHAR pipe, ULONG streamSize),   \
    (handle, allWritePipes, allReadPipes, pipe, streamSize))                                                        \
  X(ReadPipe, (FT_HANDLE handle, UCHAR pipe, PUCHAR buffer, ULONG length, PULONG transferred, LPOVERLAPPED overlapped), \
    (handle, pipe, buffer, length, transferred, overlapped))                                                        \
  X(ReadPipeEx,                                                                                                     \
    (FT_HANDLE handle, UCHAR pipe, PUCHAR buffer, ULONG length, PULONG transferred, LPOVERLAPPED overlapped),       \
    (handle, pipe, buffer, length, transferred, overlapped))                                                        \
  X(WritePipe,                                                                                                      \
    (FT_HANDLE handle, UCHAR pipe, PUCHAR buffer, ULONG length, PULONG transferred, LPOVERLAPPED overlapped),       \
    (handle, pipe, buffer, length, transferred, overlapped))                                                        \
  X(InitializeOverlapped, (FT_HANDLE handle, LPOVERLAPPED overlapped), (handle, overlapped))                        \
  X(GetOverlappedResult, (FT_HANDLE handle, LPOVERLAPPED overlapped, PULONG transferred, BOOL wait),                \
    (handle, overlapped, transferred, wait))                                                                        \
  X(ReleaseOverlapped, (FT_HANDLE handle, LPOVERLAPPED overlapped), (handle, overlapped))                           \
  X(AbortPipe, (FT_HANDLE handle, UCHAR pipe), (handle, pipe))                                                      \
  X(ClearStreamPipe, (FT_HANDLE handle, BOOLEAN allWritePipes, BOOLEAN allReadPipes, UCHAR pipe),                   \
    (handle, allWritePipes, allReadPipes, pipe))                                                                    \
  X(CycleDevicePort, (FT_HANDLE handle), (handle))
