#pragma once
// The few Win32 types that the vendor-library and socket layers speak in.
// On Windows they are the real ones; natively a layout-compatible stand-in.
#if defined(_WIN32)
#include <winsock2.h>
#include <windows.h>
// The application object has a MessageBox of its own; native code calls MessageBoxW.
#ifdef MessageBox
#undef MessageBox
#endif
#else
#include <cstdint>

using BOOL = int;
using BOOLEAN = unsigned char;
using UCHAR = unsigned char;
using PUCHAR = unsigned char*;
using ULONG = std::uint32_t;
using PULONG = ULONG*;
using DWORD = std::uint32_t;
using LPDWORD = DWORD*;
using ULONG_PTR = std::uintptr_t;
using HANDLE = void*;
using PVOID = void*;

struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;
#endif
