#include "hostile_host.h"

#include "host_support.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

int g_failed = 0;
HMODULE g_dll = nullptr;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++g_failed;
}


template <typename F>
F Proc(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(g_dll, name)));
}
bool OpenHW() { return Proc<OpenHWFn>("OpenHW")(); }
void CloseHW() { Proc<CloseHWFn>("CloseHW")(); }
void SetCallback(ExtIOCallback cb) { Proc<SetCallbackFn>("SetCallback")(cb); }
int StartHW(int f) { return Proc<StartHWFn>("StartHW")(f); }
void StopHW() { Proc<StopHWFn>("StopHW")(); }
long long SetHWLO64(long long f) { return Proc<SetHWLO64Fn>("SetHWLO64")(f); }

// Waits for a thread while dispatching messages, as a GUI thread does.
bool PumpUntilEnded(HANDLE thread, DWORD ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    if (MsgWaitForMultipleObjects(1, &thread, FALSE, 10, QS_ALLINPUT) == WAIT_OBJECT_0) return true;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return false;
}

HWND ControlWindow() { return FindWindowW(nullptr, L"KXJ537 Control"); }

// The host's own window, whose procedure closes the plug-in.
constexpr UINT kCloseNow = WM_APP + 7;
std::atomic<int> g_closesFromProc{0};
LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == kCloseNow || m == WM_TIMER) {
    if (m == WM_TIMER) KillTimer(h, w);
    ++g_closesFromProc;
    CloseHW();
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}
HWND HostWindow() {
  static HWND h = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KXJHostileHost";
    RegisterClassW(&wc);
    return CreateWindowW(L"KXJHostileHost", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                         wc.hInstance, nullptr);
  }();
  return h;
}

// Notifications that came after the host's close from inside one.
std::atomic<int> g_notesAfterClose{0};
std::atomic<bool> g_closedInNote{false};
std::atomic<int> g_closeOn{0};
int __cdecl NoteCallback(int count, int status, float, void*) {
  if (count != -1) return 0;
  if (g_closedInNote) ++g_notesAfterClose;
  if (status == g_closeOn) {
    g_closedInNote = true;
    CloseHW();
  }
  return 0;  // no read-back: the next notification waits for it
}

std::atomic<int> g_blocks{0};
std::atomic<DWORD> g_closeMs{0};
HANDLE g_release = nullptr;
std::atomic<bool> g_holding{false};
int __cdecl BlockCallback(int count, int, float, void*) {
  if (count != 130560) return 0;
  const int n = ++g_blocks;
  if (g_release && n == 1) {
    g_holding = true;
    WaitForSingleObject(g_release, 30000);  // until the host has unloaded us
    return 0;
  }
  if (g_closeOn == -2 && n == 1) {
    const DWORD t0 = GetTickCount();
    CloseHW();
    g_closeMs = GetTickCount() - t0 + 1;
  }
  return 0;
}

// After an unload: system broadcasts reach every window, ours included.
void Broadcast() {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"), SMTO_ABORTIFHUNG,
                      2000, &r);
  Pump(300);
}

DWORD WINAPI ReaderThread(LPVOID) {
  StartHW(14000000);
  SetHWLO64(7100000);
  SetHWLO64(7200000);  // waits for a read-back that never comes
  StopHW();
  return 0;
}
DWORD WINAPI CloseThread(LPVOID) {
  CloseHW();
  return 0;
}
DWORD WINAPI UnloadThread(LPVOID) { return FreeLibrary(g_dll) ? 0 : 1; }

HANDLE Run(LPTHREAD_START_ROUTINE f) { return CreateThread(nullptr, 0, f, nullptr, 0, nullptr); }

}  // namespace

int RunHostile(HMODULE dll, const std::string& mode, bool& unloaded) {
  g_dll = dll;
  g_failed = 0;
  if (mode == "hostile-open") {
    // The host's window procedure closes while the first open pumps.
    PostMessageW(HostWindow(), kCloseNow, 0, 0);
    const bool opened = OpenHW();
    Check(g_closesFromProc == 1 && !opened, "close from the host's window procedure inside the first open");
    Check(ControlWindow() == nullptr, "the open was undone");
    Check(OpenHW(), "open again");
    SetTimer(HostWindow(), 1, 100, nullptr);
    Pump(600);
    Check(g_closesFromProc == 2 && ControlWindow() == nullptr, "close from the host's timer");
  } else if (mode == "hostile-notify") {
    Check(OpenHW(), "open");
    SetCallback(NoteCallback);
    SetHWLO64(7100000);  // not read back
    PostMessageW(HostWindow(), kCloseNow, 0, 0);
    SetHWLO64(7200000);  // its read-back wait pumps the host's message
    Check(g_closesFromProc == 1 && ControlWindow() == nullptr, "close from inside the read-back wait");
    Check(OpenHW(), "open again");
    // The receiver's confirmation of the pushed clock may apply the formats
    // again meanwhile: a sample-rate notification before ours is no fault.
    g_closeOn = 101;
    g_closedInNote = false;
    g_notesAfterClose = 0;
    SetHWLO64(7300000);
    Check(g_closedInNote && g_notesAfterClose == 0 && ControlWindow() == nullptr,
          "close from inside the frequency notification");
    g_closeOn = 0;
  } else if (mode == "hostile-callback") {
    Check(OpenHW(), "open");
    g_closeOn = -2;
    SetCallback(BlockCallback);
    Check(StartHW(14000000) == 130560, "start");
    const DWORD t0 = GetTickCount();
    while (GetTickCount() - t0 < 20000 && (g_closeMs == 0 || ControlWindow() != nullptr)) Pump(50);
    Check(g_closeMs != 0 && g_closeMs < 1000, "close from the sample callback returned at once (" +
                                                  std::to_string(g_closeMs.load()) + " ms)");
    Check(ControlWindow() == nullptr, "the window went on its own thread");
    const int after = g_blocks;
    Pump(500);
    Check(g_blocks == after, "no block after the close");
  } else if (mode == "hostile-threads") {
    // Open here; stream, tune and stop from a reader thread while this one
    // waits for it without dispatching; unload from a third thread.
    Check(OpenHW(), "open");
    SetCallback(NoteCallback);
    HANDLE reader = Run(ReaderThread);
    Check(WaitForSingleObject(reader, 20000) == WAIT_OBJECT_0, "start, tune and stop from a reader thread: no deadlock");
    CloseHandle(reader);
    HANDLE unloader = Run(UnloadThread);
    Check(WaitForSingleObject(unloader, 30000) == WAIT_OBJECT_0, "FreeLibrary from another thread");
    CloseHandle(unloader);
    unloaded = true;
    Broadcast();
    HWND w = ControlWindow();
    Check(w == nullptr || !IsWindowVisible(w), "no window of ours shows after the unload");
  } else if (mode == "hostile-thread-close") {
    Check(OpenHW(), "open");
    HANDLE closer = Run(CloseThread);
    Check(PumpUntilEnded(closer, 20000), "CloseHW from a worker thread");
    CloseHandle(closer);
    Check(ControlWindow() == nullptr, "the window was destroyed on its own thread");
    Check(FreeLibrary(dll) != 0, "FreeLibrary");
    unloaded = true;
    Broadcast();
  } else if (mode == "hostile-unload-held") {
    // A sample callback holds our data task's thread while the host unloads.
    g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Check(OpenHW(), "open");
    SetCallback(BlockCallback);
    Check(StartHW(14000000) == 130560, "start");
    const DWORD t0 = GetTickCount();
    while (!g_holding && GetTickCount() - t0 < 20000) Pump(20);
    Check(g_holding, "a callback holds the data task");
    Check(FreeLibrary(dll) != 0, "FreeLibrary while it holds it");
    unloaded = true;
    SetEvent(g_release);  // the callback returns into our code
    Sleep(1000);
    Broadcast();
    Check(true, "the held thread came back safely");
  }
  return g_failed;
}
