#pragma once
// Calling conventions of the plug-in interface and of the vendor libraries.
// On the 32-bit Windows build they matter; natively they vanish.
#if defined(_WIN32)
#define KXJ_STDCALL __stdcall
#define KXJ_CDECL __cdecl
#else
#define KXJ_STDCALL
#define KXJ_CDECL
#endif
