// A console host of our own: loads the plug-in as an SDR host program would,
// looks up the exports by their undecorated names and drives them. Each
// check prints one line "ok: ..." or "FAIL: ..."; the exit code counts failures.
#include <windows.h>

#include "demo_session.h"
#include "update_session.h"
#include "host_support.h"
#include "status_session.h"
#include "hostile_host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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
// Like hosts that put a block-sized buffer on the callback's stack: more
// than this executable's 1-MiB stack reserve gives a thread by default.
// Apart from the callback itself, which notifications reach on the host's
// own (1-MiB) thread.
__attribute__((noinline)) void UseBlockSizedStack() {
  volatile unsigned char scratch[1536 * 1024];
  scratch[0] = 1;
  scratch[sizeof scratch - 1] = 1;
}
int __cdecl CountingCallback(int count, int, float, void*) {
  if (count == 130560) {
    UseBlockSizedStack();
    ++g_blocks;
  }
  return 0;
}

// Streaming over USB through the stand-in FT60x library beside the host:
// open, start, blocks, tune, then stop and close, or (`unload`) leave it
// all to FreeLibrary while the stream runs.
int RunUSBSession(HMODULE dll, bool unload) {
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

// What the stand-in FT60x library's simulated receiver holds and took.
struct SimProbe {
  using U32Int = unsigned(__stdcall*)(int);
  using U32 = unsigned(__stdcall*)();
  using Count = int(__stdcall*)();
  using Command = int(__stdcall*)(int, unsigned char*, int);
  U32Int reg16 = nullptr, reg32 = nullptr;
  U32 clock = nullptr;
  Count count = nullptr;
  Command command = nullptr;
  explicit SimProbe(HMODULE m) {
    if (!m) return;
    reg16 = reinterpret_cast<U32Int>(reinterpret_cast<void*>(GetProcAddress(m, "KxjSimRegister16")));
    reg32 = reinterpret_cast<U32Int>(reinterpret_cast<void*>(GetProcAddress(m, "KxjSimRegister32")));
    clock = reinterpret_cast<U32>(reinterpret_cast<void*>(GetProcAddress(m, "KxjSimClockWord")));
    count = reinterpret_cast<Count>(reinterpret_cast<void*>(GetProcAddress(m, "KxjSimCommandCount")));
    command = reinterpret_cast<Command>(reinterpret_cast<void*>(GetProcAddress(m, "KxjSimCommand")));
  }
  bool ok() const { return reg16 && reg32 && clock && count && command; }
  // Where the first command from `from` on that starts with `head` is; -1 when none.
  int Find(const std::string& head, int from = 0) const {
    const int n = count();
    for (int i = from; i < n; ++i) {
      unsigned char buf[300];
      const int len = command(i, buf, sizeof buf);
      if (len > static_cast<int>(head.size()) && std::memcmp(buf, head.data(), head.size()) == 0) return i;
    }
    return -1;
  }
};

bool PumpUntil(const std::function<bool()>& cond, DWORD ms = 10000) {
  const DWORD start = GetTickCount();
  while (!cond()) {
    if (GetTickCount() - start > ms) return false;
    PumpFor(20);
  }
  return true;
}

std::string Hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// The channel and receiver controls over USB: the first open's push in its
// order, SetAttenuators, clicks on the coupling buttons and "on top" in the
// real window, each seen by the simulated receiver.
int RunUSBControls(HMODULE dll) {
  DeleteFileA(kSettingsFile);
  Check(Proc<OpenHWFn>(dll, "OpenHW")(), "controls: OpenHW");
  const SimProbe sim(GetModuleHandleA("FTD3XXWU.DLL"));
  Check(sim.ok(), "controls: the simulated receiver is at hand");
  if (!sim.ok()) return 0;
  const std::string mix("\xB0\x09\xFF\x1F\x00\x00", 6);
  Check(PumpUntil([&] { return sim.Find(mix) >= 0; }), "controls: the push reaches the receiver");
  const char* const order[] = {"\xF5\x03", "\xF5\x04", "\xF5\x01", "\xF5\x02", "\xF5\x05",
                               "\xB0\x02", "\xB4\x01", "\xB4\x03", "\xF2"};
  int last = -1;
  bool inOrder = true;
  for (const char* head : order) {
    const int at = sim.Find(head);
    inOrder = inOrder && at > last;
    last = at;
  }
  Check(inOrder && sim.Find(mix) > last, "controls: positions, attenuators, antennas, frequency, format, coupling, clock, mix weight in order");
  Check(sim.reg16(1) == 0x100 && sim.reg16(2) == 0x100 && sim.reg16(3) == 0x100 && sim.reg16(4) == 0x100,
        "controls: attenuators and positions at 0, channel 2 on channel 1 (" + Hex(sim.reg16(1)) + ")");
  Check(sim.reg16(5) == 0 && sim.clock() == 0x807D && sim.reg32(9) == 0x1FFF,
        "controls: front end 0, clock 125 without GPS, neutral mix (" + Hex(sim.clock()) + ")");

  Check(Proc<SetAttenuatorFn>(dll, "SetAttenuators")(10) == 0, "controls: SetAttenuators(10)");
  const bool att = PumpUntil([&] { return sim.reg16(1) == 0x10A && sim.reg16(2) == 0x10A; });
  Check(att, "controls: both attenuator registers at 10 (" + Hex(sim.reg16(1)) + ", " + Hex(sim.reg16(2)) + ")");
  using GetActualAttIdxFn = int(__stdcall*)();
  Check(Proc<GetActualAttIdxFn>(dll, "GetActualAttIdx")() == 10, "controls: GetActualAttIdx 10");

  HWND window = FindWindowW(nullptr, L"KXJ537 Control");
  if (HWND adv = window ? ChildByText(window, L"Advanced") : nullptr) SendMessageW(adv, BM_CLICK, 0, 0);
  PumpFor(200);
  struct Click {
    const wchar_t* caption;
    const char* name;
    std::string coupling;  // the coupling command expected, empty for none
    std::string frontEnd;
  };
  const Click clicks[] = {
      {L"Diversity", "Diversity", std::string("\xB4\x03\x00\x03", 4), std::string("\xF5\x05\x04\x00", 4)},
      {L"Separate", "Separate", std::string(), std::string("\xF5\x05\x04\x00", 4)},
      {L"Parallel", "Parallel", std::string("\xB4\x03\x00\x01", 4), std::string("\xF5\x05\x00\x00", 4)},
  };
  for (const Click& c : clicks) {
    HWND button = window ? ChildByText(window, c.caption) : nullptr;
    Check(button != nullptr, std::string("controls: button ") + c.name);
    if (!button) continue;
    const int from = sim.count();
    SendMessageW(button, BM_CLICK, 0, 0);
    const bool frontEnd = PumpUntil([&] { return sim.Find(c.frontEnd, from) >= 0; });
    PumpFor(200);
    if (c.coupling.empty()) {
      const bool none = sim.Find(std::string("\xB4\x03", 2), from) < 0;
      const bool formats = sim.Find(std::string("\xB4\x01", 2), from) >= 0;
      Check(frontEnd && none && formats, std::string("controls: ") + c.name + " sends the front end and the stream format, no coupling command");
    } else {
      const int coupling = sim.Find(c.coupling, from);
      Check(frontEnd && coupling >= 0 && sim.Find(c.frontEnd, coupling) > coupling,
            std::string("controls: ") + c.name + " sends its coupling and then the front end");
    }
    if (&c == &clicks[0]) {
      HWND mixDialog = FindWindowW(nullptr, L"Mix Channel 2");
      Check(mixDialog && IsWindowVisible(mixDialog), "controls: Diversity shows \"Mix Channel 2\"");
    }
  }

  // With both windows shown ("Diversity"). Wine moves a window into the
  // top-most band only when another top-most window is there: the host's.
  if (HWND diversity = window ? ChildByText(window, L"Diversity") : nullptr) SendMessageW(diversity, BM_CLICK, 0, 0);
  HWND host = CreateWindowExW(0, L"STATIC", L"Test Host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
  ShowWindow(host, SW_SHOWNOACTIVATE);
  SetWindowPos(host, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  PumpFor(200);
  HWND onTop = window ? ChildByText(window, L"on top") : nullptr;
  if (onTop) SendMessageW(onTop, BM_CLICK, 0, 0);
  PumpFor(200);
  HWND mixDialog = FindWindowW(nullptr, L"Mix Channel 2");
  const auto topMost = [](HWND h) { return h && (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
  Check(topMost(window) && topMost(mixDialog), "controls: \"on top\" makes both windows top-most");
  if (onTop) SendMessageW(onTop, BM_CLICK, 0, 0);
  PumpFor(200);
  // (Wine keeps the owned dialog in the top-most band after its owner left it.)
  Check(!topMost(window), "controls: unticked, the control window is normal again");
  Proc<CloseHWFn>(dll, "CloseHW")();
  DestroyWindow(host);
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
  if (mode == "usb-session") RunUSBSession(dll, false);
  if (mode == "usb-unload") RunUSBSession(dll, true);
  if (mode.rfind("update-", 0) == 0) g_failures += RunUpdateSession(dll, mode.substr(7), argc > 3 ? std::atoi(argv[3]) : 0);
  if (mode == "usb-controls") RunUSBControls(dll);
  const DWORD holdMs = argc > 3 ? static_cast<DWORD>(std::atoi(argv[3])) : 0;
  if (mode == "status-usb") g_failures += RunStatusUSB(dll, holdMs);
  if (mode == "status-lan") g_failures += RunStatusLAN(dll, holdMs);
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
