// A console host of our own: loads the plug-in as an SDR host program would,
// looks up the exports by their undecorated names and drives them. Each
// check prints one line "ok: ..." or "FAIL: ..."; the exit code counts failures.
#include <windows.h>

#include "demo_session.h"
#include "host_pump.h"
#include "hostile_host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  if (!ok) ++g_failures;
}

const char* const kExports[] = {
    "InitHW",    "OpenHW",       "CloseHW",     "StartHW",        "StartHW64",      "StopHW",
    "SetHWLO",   "SetHWLO64",    "GetHWLO",     "GetHWLO64",      "GetHWSR",        "GetStatus",
    "SetCallback", "TuneChanged", "VersionInfo", "ExtIoSDRInfo",  "GetAttenuators", "GetActualAttIdx",
    "SetAttenuators", "SetAttenuator", "ShowGUI", "HideGUI",
};

using InitHWFn = bool(__stdcall*)(char*, char*, int*);
using OpenHWFn = bool(__stdcall*)();
using CloseHWFn = void(__stdcall*)();
using ExtIOCallback = int(__cdecl*)(int, int, float, void*);
using SetCallbackFn = void(__stdcall*)(ExtIOCallback);
using StartHWFn = int(__stdcall*)(int);
using StopHWFn = void(__stdcall*)();
using SetHWLO64Fn = long long(__stdcall*)(long long);
using GetHWLO64Fn = long long(__stdcall*)();
using GetHWSRFn = int(__stdcall*)();
using SetAttenuatorFn = int(__stdcall*)(int);
using GetAttenuatorsFn = int(__stdcall*)(int, float*);

const char* const kSettingsFile = "KXJ537V2.22";

std::string ReadFile(const char* path) {
  std::string out;
  if (FILE* f = std::fopen(path, "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

template <typename F>
F Proc(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

int RunExports(HMODULE dll) {
  for (const char* name : kExports) Check(GetProcAddress(dll, name) != nullptr, std::string("export ") + name);
  return 0;
}

int RunInit(HMODULE dll) {
  auto init = Proc<InitHWFn>(dll, "InitHW");
  if (!init) {
    Check(false, "InitHW found");
    return 0;
  }
  char name[64];
  char model[64];
  std::memset(name, 'x', sizeof name);
  std::memset(model, 'x', sizeof model);
  int type = -1;
  bool r = init(name, model, &type);
  Check(r, "InitHW returns true");
  Check(std::memcmp(name, "KXJ537", 7) == 0 && name[7] == 'x', "InitHW name \"KXJ537\" in 7 bytes");
  Check(std::memcmp(model, "KXJ537B2", 9) == 0 && model[9] == 'x', "InitHW model \"KXJ537B2\" in 9 bytes");
  Check(type == 5, "InitHW type 5 (got " + std::to_string(type) + ")");
  return 0;
}

// Open and close twice: the settings file is written at the last close and
// read back by the next open, which then writes the same settings again.
int RunOpenClose(HMODULE dll) {
  auto open = Proc<OpenHWFn>(dll, "OpenHW");
  auto close = Proc<CloseHWFn>(dll, "CloseHW");
  DeleteFileA(kSettingsFile);
  Check(open(), "first OpenHW without a receiver succeeds");
  close();
  const std::string first = ReadFile(kSettingsFile);
  Check(!first.empty(), "settings file written at the last close");
  Check(open(), "second OpenHW succeeds");
  close();
  Check(ReadFile(kSettingsFile) == first, "second open read the file back and saved the same settings");
  return 0;
}

int g_notifications = 0;
int __cdecl HostCallback(int count, int, float, void*) {
  if (count == -1) ++g_notifications;
  return 0;
}

// A host's session without a receiver: open, register, start (nothing to
// stream), tune and read back, set the attenuator by the name hosts use,
// stop; then close, or (`unload`) leave the close to FreeLibrary.
int RunSession(HMODULE dll, bool unload) {
  DeleteFileA(kSettingsFile);
  Check(Proc<OpenHWFn>(dll, "OpenHW")(), "session: OpenHW");
  Proc<SetCallbackFn>(dll, "SetCallback")(HostCallback);
  Check(Proc<StartHWFn>(dll, "StartHW")(14000000) == -1, "session: StartHW with no output ticked is -1");
  Check(Proc<SetHWLO64Fn>(dll, "SetHWLO64")(7100000) == 0, "session: SetHWLO64(7100000) taken");
  Check(Proc<SetHWLO64Fn>(dll, "SetHWLO64")(99999) == -100000, "session: SetHWLO64(99999) clamped");
  const long long lo = Proc<GetHWLO64Fn>(dll, "GetHWLO64")();
  Check(lo == 100000, "session: GetHWLO64 reads back 100000 (got " + std::to_string(lo) + ")");
  const int sr = Proc<GetHWSRFn>(dll, "GetHWSR")();
  Check(sr == 7812500, "session: GetHWSR 7812500 (got " + std::to_string(sr) + ")");
  float db = 0;
  Check(Proc<GetAttenuatorsFn>(dll, "GetAttenuators")(35, &db) == 0 && db == -28.0f, "session: attenuator 35 is -28 dB");
  Check(Proc<SetAttenuatorFn>(dll, "SetAttenuator")(5) == 0, "session: SetAttenuator(5)");
  Check(Proc<SetAttenuatorFn>(dll, "SetAttenuator")(36) == -1, "session: SetAttenuator(36) refused");
  Proc<StopHWFn>(dll, "StopHW")();
  if (!unload) {
    Proc<CloseHWFn>(dll, "CloseHW")();
    Check(!ReadFile(kSettingsFile).empty(), "session: CloseHW saved the settings");
  }
  return 0;
}

std::atomic<int> g_blocks{0};
int __cdecl CountingCallback(int count, int, float, void*) {
  if (count == 130560) ++g_blocks;
  return 0;
}


// Streaming over USB through the stand-in FT60x library beside the host:
// open, start, blocks, tune, then stop and close, or (`unload`) leave it
// all to FreeLibrary while the stream runs.
int RunUsbSession(HMODULE dll, bool unload) {
  DeleteFileA(kSettingsFile);
  Check(Proc<OpenHWFn>(dll, "OpenHW")(), "usb: OpenHW");
  Proc<SetCallbackFn>(dll, "SetCallback")(CountingCallback);
  const int size = Proc<StartHWFn>(dll, "StartHW")(14000000);
  Check(size == 130560, "usb: StartHW returns 130560 (got " + std::to_string(size) + ")");
  const DWORD t0 = GetTickCount();
  PumpFor(20000, &g_blocks, 5);
  const DWORD took = GetTickCount() - t0;
  Check(g_blocks >= 5, "usb: blocks reach the callback (" + std::to_string(g_blocks.load()) + " in " +
                           std::to_string(took) + " ms)");
  Check(Proc<GetHWSRFn>(dll, "GetHWSR")() == 7812500, "usb: GetHWSR 7812500");
  Check(Proc<SetHWLO64Fn>(dll, "SetHWLO64")(7100000) == 0, "usb: SetHWLO64(7100000)");
  Check(Proc<GetHWLO64Fn>(dll, "GetHWLO64")() == 7100000, "usb: GetHWLO64 reads back 7100000");
  if (unload) return 0;
  Proc<StopHWFn>(dll, "StopHW")();
  const int atStop = g_blocks;
  PumpFor(500);
  Check(g_blocks <= atStop + 1, "usb: at most the block being delivered after StopHW");
  Proc<CloseHWFn>(dll, "CloseHW")();
  Check(!ReadFile(kSettingsFile).empty(), "usb: CloseHW saved the settings");
  return 0;
}

// The host unloads the library while it is open once: the entry routine closes.
int RunUnloadWhileOpen(HMODULE dll) {
  DeleteFileA(kSettingsFile);
  Check(Proc<OpenHWFn>(dll, "OpenHW")(), "OpenHW before unloading");
  return 0;
}

BOOL CALLBACK FindButton(HWND child, LPARAM found) {
  wchar_t text[32] = {};
  GetWindowTextW(child, text, 32);
  if (lstrcmpW(text, L"Advanced") == 0) {
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }
  return TRUE;
}

// Opens and shows the control window for a picture, in the simple view or,
// after a click on "Advanced", the advanced one.
int RunShow(HMODULE dll, bool advanced, DWORD holdMs) {
  Check(Proc<OpenHWFn>(dll, "OpenHW")(), "OpenHW");
  HWND window = FindWindowW(nullptr, L"KXJ537 Control");
  Check(window != nullptr, "window \"KXJ537 Control\" exists");
  if (advanced && window) {
    HWND button = nullptr;
    EnumChildWindows(window, FindButton, reinterpret_cast<LPARAM>(&button));
    Check(button != nullptr, "button \"Advanced\" exists");
    if (button) SendMessageW(button, BM_CLICK, 0, 0);
    PumpFor(200);
    RECT r{};
    GetWindowRect(window, &r);
    Check(r.right - r.left == 1406, "advanced view is 1406 wide (got " + std::to_string(r.right - r.left) + ")");
  }
  PumpFor(300);
  std::printf("ready\n");
  std::fflush(stdout);
  PumpFor(holdMs);
  Proc<CloseHWFn>(dll, "CloseHW")();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dllPath = argc > 1 ? argv[1] : "ExtIO_KXJ537B222.dll";
  const std::string mode = argc > 2 ? argv[2] : "all";
  HMODULE dll = LoadLibraryA(dllPath);
  Check(dll != nullptr, std::string("LoadLibrary ") + dllPath);
  if (!dll) return 1;
  if (mode == "exports" || mode == "all") RunExports(dll);
  if (mode == "init" || mode == "all") RunInit(dll);
  if (mode == "open-close" || mode == "all") RunOpenClose(dll);
  if (mode == "session" || mode == "all") RunSession(dll, false);
  if (mode == "unload-open") RunUnloadWhileOpen(dll);
  if (mode == "show" || mode == "show-advanced") RunShow(dll, mode == "show-advanced", argc > 3 ? std::atoi(argv[3]) : 3000);
  if (mode == "session-unload") RunSession(dll, true);
  if (mode == "demo") g_failures += RunDemo(dll, argc > 3 ? std::atoi(argv[3]) : 6);
  if (mode == "usb-session") RunUsbSession(dll, false);
  if (mode == "usb-unload") RunUsbSession(dll, true);
  bool unloaded = false;
  if (mode.rfind("hostile-", 0) == 0) g_failures += RunHostile(dll, mode, unloaded);
  if (!unloaded) Check(FreeLibrary(dll) != 0, "FreeLibrary");
  if (mode == "usb-unload") {
    const int atUnload = g_blocks;
    PumpFor(1000);
    Check(g_blocks == atUnload, "usb: no callback after FreeLibrary");
  }
  if (mode == "unload-open" || mode == "session-unload" || mode == "usb-unload") {
    Check(!ReadFile(kSettingsFile).empty(), "unloading while open closed and saved the settings");
  }
  std::printf("%d failed\n", g_failures);
  return g_failures;
}
