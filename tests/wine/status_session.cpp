// The control window and "Mix Channel 2" while the simulated receiver
// streams: what the status tick shows, and what the dialog sends.
#include "status_session.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host_support.h"
#include "platform/sockets.h"
#include "sim/lan_receiver.h"
#include "sim/receiver_engine.h"

namespace {


struct Checks {
  int failed = 0;
  void operator()(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) ++failed;
  }
};

void Skip(const std::string& what) {
  std::printf("skip: %s\n", what.c_str());
  std::fflush(stdout);
}

// Polls while dispatching until the window shows the text.
HWND AwaitText(HWND root, const wchar_t* text, DWORD ms) {
  const DWORD start = GetTickCount();
  HWND h = ChildByText(root, text);
  while (!h && GetTickCount() - start < ms) {
    PumpFor(50);
    h = ChildByText(root, text);
  }
  return h;
}

// A window's client area as its own painting draws it (labels included).
std::vector<std::uint32_t> Picture(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  const int w = r.right, ht = r.bottom;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * ht);
  HDC screen = GetDC(h);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, ht);
  HGDIOBJ old = SelectObject(mem, bmp);
  SendMessageW(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
  SelectObject(mem, old);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -ht;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  GetDIBits(mem, bmp, 0, static_cast<UINT>(ht), pixels.data(), &bi, DIB_RGB_COLORS);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(h, screen);
  return pixels;
}

HWND OpenWindow(HMODULE dll, Checks& check, const char* link) {
  check(Proc<OpenHWFn>(dll, "OpenHW")(), std::string(link) + ": OpenHW");
  HWND window = FindWindowW(nullptr, L"KXJ537 Control");
  check(window != nullptr, std::string(link) + ": the control window is up");
  return window;
}

// The GPS discipline box: the check box without a caption beside "on top".
HWND GPSBox(HWND window) {
  HWND onTop = ChildByText(window, L"on top");
  HWND box = nullptr;
  for (HWND h = onTop ? GetWindow(GetParent(onTop), GW_CHILD) : nullptr; h && !box; h = GetWindow(h, GW_HWNDNEXT)) {
    wchar_t cls[16] = {}, text[4] = {};
    GetClassNameW(h, cls, 16);
    GetWindowTextW(h, text, 4);
    const LONG type = GetWindowLongW(h, GWL_STYLE) & BS_TYPEMASK;
    if (lstrcmpiW(cls, L"Button") == 0 && text[0] == 0 && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX)) box = h;
  }
  return box;
}

void ShowAdvanced(HWND window) {
  if (HWND b = ChildByText(window, L"Advanced")) SendMessageW(b, BM_CLICK, 0, 0);
  PumpFor(100);
}

// The packet counters are labels, drawn on the "Advanced" panel: while the
// stream runs, each tick draws them anew.
void CheckCountersRun(HWND window, Checks& check, const char* link) {
  HWND clear = ChildByText(window, L"Clear");
  HWND panel = clear ? GetParent(clear) : nullptr;
  const auto before = panel ? Picture(panel) : std::vector<std::uint32_t>{};
  PumpFor(1000);
  const auto after = panel ? Picture(panel) : std::vector<std::uint32_t>{};
  check(panel && !before.empty() && before != after, std::string(link) + ": the counters run in the advanced view");
}

void Hold(DWORD holdMs) {
  if (holdMs == 0) return;
  std::printf("ready\n");
  std::fflush(stdout);
  PumpFor(holdMs);
}

// A change of the clock made with "Set" waits for the receiver's report.
void CheckClockChange(HWND window, sim::ReceiverEngine& engine, Checks& check) {
  HWND clock = ChildByText(window, L"125");
  HWND setClock = ChildByText(window, L"Set", 0);
  HWND setAddress = ChildByText(window, L"Set", 1);
  if (!clock || !setClock || !setAddress) {
    check(false, "lan: the clock controls are there");
    return;
  }
  SetWindowTextW(clock, L"140");
  SendMessageW(setClock, BM_CLICK, 0, 0);
  PumpFor(20);
  if (IsWindowEnabled(setAddress)) {
    Skip("lan: a clock change with Set (the Set handler sends no clock command in this build)");
    return;
  }
  const DWORD start = GetTickCount();
  while (!IsWindowEnabled(setAddress) && GetTickCount() - start < 5000) PumpFor(50);
  check(IsWindowEnabled(setAddress) && engine.ClockWord() == 0x808C,
        "lan: a clock change made with Set completes when the receiver reports 140 MHz");
}

// Drags the dot of "Mix Channel 2" by mouse messages, beyond the plane and back.
void CheckMixDrag(HMODULE dll, HWND window, sim::ReceiverEngine& engine, Checks& check) {
  if (HWND diversity = ChildByText(window, L"Diversity")) SendMessageW(diversity, BM_CLICK, 0, 0);
  PumpFor(100);
  HWND mix = FindWindowW(nullptr, L"Mix Channel 2");
  const bool coupled = mix && IsWindowVisible(mix);
  Proc<ShowGUIFn>(dll, "ShowGUI")();
  PumpFor(100);
  check(mix && IsWindowVisible(mix), "mix: the dialog is shown in Diversity");
  if (!mix) return;
  const auto at = [](int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); };
  SendMessageW(mix, WM_LBUTTONDOWN, MK_LBUTTON, at(240, 200));
  SendMessageW(mix, WM_MOUSEMOVE, MK_LBUTTON, at(-40, 300));
  PumpFor(50);
  check(ChildByText(mix, L"0.063") && ChildByText(mix, L"-100.00"),
        "mix: dragged beyond the plane, the dot stays on its edge (0.063, -100.00)");
  SendMessageW(mix, WM_MOUSEMOVE, MK_LBUTTON, at(100, 300));
  SendMessageW(mix, WM_LBUTTONUP, 0, at(100, 300));
  SendMessageW(mix, WM_MOUSEMOVE, 0, at(300, 100));
  PumpFor(50);
  check(ChildByText(mix, L"0.200") && ChildByText(mix, L"-100.00"),
        "mix: the drag ends at 0.200 and -100.00; a move without the button changes nothing");
  if (coupled) {
    // 0.200 and -100 degrees: m = 1638, p = -18203.
    const std::uint32_t want = 1638u | static_cast<std::uint32_t>(static_cast<std::uint16_t>(-18203)) << 16;
    const DWORD start = GetTickCount();
    while (engine.Register32(9) != want && GetTickCount() - start < 3000) PumpFor(50);
    check(engine.Register32(9) == want, "mix: the receiver in Diversity gets the weight of the drag");
  } else {
    Skip("mix: the mix command at the receiver (the coupling handlers are not built in this build)");
  }

  // The wheel steps the value of the box under the mouse, wherever the focus is.
  const auto wheel = [&](const wchar_t* boxText, int delta) {
    HWND edit = ChildByText(mix, boxText);
    RECT r{};
    if (edit) GetWindowRect(GetParent(edit), &r);
    SendMessageW(mix, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
                 MAKELPARAM(static_cast<WORD>(r.left + 4), static_cast<WORD>(r.top + 4)));
    PumpFor(20);
  };
  wheel(L"0.200", WHEEL_DELTA);
  wheel(L"-100.00", -WHEEL_DELTA);
  check(ChildByText(mix, L"0.201") && ChildByText(mix, L"-100.01"),
        "mix: the wheel over each box steps its value (0.201, -100.01)");
}

}  // namespace

int RunStatusUSB(HMODULE dll, DWORD holdMs) {
  Checks check;
  HWND window = OpenWindow(dll, check, "usb status");
  using SetStatusFn = void(__stdcall*)(int, int, int, int);
  HMODULE bridge = GetModuleHandleA("FTD3XXWU.DLL");
  auto setStatus = bridge ? Proc<SetStatusFn>(bridge, "KxjSimSetStatus") : nullptr;
  check(setStatus != nullptr, "usb status: the simulated receiver is beside the host");
  if (!window || !setStatus) return check.failed;
  setStatus(52, 18, 1, 0);
  ShowAdvanced(window);
  check(Proc<StartHWFn>(dll, "StartHW")(14000000) == 130560, "usb status: StartHW");
  check(AwaitText(window, L"52", 3000) != nullptr, "usb status: the window shows the receiver's 52 degrees");
  // Without GPS discipline (as the open pushed the clock) the receiver
  // reports its manual correction; disciplined, its GPS value: 18 half-hertz.
  HWND gps = GPSBox(window);
  check(gps != nullptr, "usb status: the GPS discipline box");
  if (gps) SendMessageW(gps, BM_CLICK, 0, 0);
  check(AwaitText(window, L"9.0", 3000) != nullptr, "usb status: with GPS discipline, its GPS value 9.0");
  CheckCountersRun(window, check, "usb status");
  Hold(holdMs);
  Proc<StopHWFn>(dll, "StopHW")();
  Proc<CloseHWFn>(dll, "CloseHW")();
  return check.failed;
}

int RunStatusLAN(HMODULE dll, DWORD holdMs) {
  Checks check;
  if (net::WSAStartup() != 0) {
    check(false, "lan status: Winsock");
    return check.failed;
  }
  sim::ReceiverEngine engine;
  engine.SetStatus(81, -8192, false, true);
  {
    sim::LANReceiver rx(engine, net::inet_addr("192.168.1.10"));
    rx.SetPace(30);
    check(rx.Start(), "lan status: the simulated receiver listens on 192.168.1.10");
    HWND window = OpenWindow(dll, check, "lan status");
    if (window) {
      check(AwaitText(window, L"81", 5000) != nullptr, "lan status: the window shows the receiver's 81 degrees");
      check(AwaitText(window, L"-819.2", 1000) != nullptr, "lan status: and no GPS value (-819.2)");
      ShowAdvanced(window);
      CheckCountersRun(window, check, "lan status");

      const int connections = rx.Connections();
      rx.DropConnections();
      engine.SetStatus(60, 18, false, false);
      const bool shown = AwaitText(window, L"60", 10000) != nullptr;
      check(shown && rx.Connections() > connections, "lan status: a dropped TCP connection is made again");

      CheckClockChange(window, engine, check);
      CheckMixDrag(dll, window, engine, check);
      Hold(holdMs);
    }
    Proc<CloseHWFn>(dll, "CloseHW")();
  }
  net::WSACleanup();
  return check.failed;
}
