#include "plugin/extio_exports.h"

// Host information the plug-in has no use for, and a status that is always 0.
int KXJ_STDCALL GetStatus() { return 0; }
void KXJ_STDCALL VersionInfo(const char*, int, int) {}
void KXJ_STDCALL ExtIoSDRInfo(int, int, void*) {}
