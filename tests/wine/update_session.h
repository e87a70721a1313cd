#pragma once
#include <windows.h>

#include <string>

// The firmware update as a user runs it under wine, against the simulated
// receiver: the window's "Update" button, the file chosen in the dialog's
// file list, "Start"; over USB (the stand-in FT60x library) or the LAN (the
// simulated receiver in this process on 192.168.1.10, which is loopback in
// the checks' network namespace). Modes: "usb", "lan", "usb-close" (the
// host closes the library from its own message handler during a transfer).
// With holdMs, the dialog stays up that long after the transfer, after a
// line "ready" (for a picture). Returns the failures; prints "ok:"/"FAIL:".
int RunUpdateSession(HMODULE dll, const std::string& mode, int holdMs);
