#pragma once
#include <windows.h>

// The status display and the mix dialog against the simulated receiver:
// over USB through the stand-in bridge beside the host, or over the LAN
// with the receiver in this process on 192.168.1.10. With holdMs, the
// windows stay up that long after "ready" (for a picture). Each returns
// the number of failed checks.
int RunStatusUSB(HMODULE dll, DWORD holdMs);
int RunStatusLAN(HMODULE dll, DWORD holdMs);
