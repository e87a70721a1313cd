#pragma once
#include <windows.h>

// Opens, starts, streams for `seconds` while printing once a second, tunes
// once, stops and closes. Returns the number of failed checks.
int RunDemo(HMODULE dll, int seconds);
