/*
 * Runs a firmware update through the plug-in's real windows and compares what the simulated
 * receiver stored with the file written here. RunUpdateSession prepares the receiver, the file and
 * the open library, then posts the click on "Update" and pumps messages. From there a 50 ms timer
 * calls Session::Step, which moves through its phases one tick at a time, even while the plug-in
 * is in a loop of its own. Receiver hides whether the simulation is reached through library
 * exports or lives in this process. HostProc finds the running session through g_session, so that
 * must be set before the timer starts.
 */
#include "update_session.h"
#include "host_support.h"

#include <cstdio>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "platform/sockets.h"
#include "sim/lan_receiver.h"
#include "sim/receiver_engine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

int g_failures = 0;
void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++g_failures;
}

// What the test asks of the simulated receiver, wherever it runs.
struct Receiver {
  // All four stay empty when the receiver cannot be reached; the caller tests only this one before
  // using any.
  std::function<Bytes()> image;
  std::function<void(unsigned)> silentBlock;
  std::function<unsigned()> commands;
  std::function<int()> recoveries;
};

// The one inside the stand-in FT60x library, which the plug-in has loaded.
Receiver USBReceiver() {
  HMODULE lib = GetModuleHandleW(L"FTD3XXWU.DLL");
  auto image = Proc<unsigned(__stdcall*)(unsigned char*, unsigned)>(lib, "KxjSimFirmwareImage");
  auto silent = Proc<void(__stdcall*)(unsigned)>(lib, "KxjSimSilentBlock");
  auto commands = Proc<unsigned(__stdcall*)()>(lib, "KxjSimCommandCount");
  auto recoveries = Proc<int(__stdcall*)()>(lib, "KxjSimRecoveryClears");
  Receiver r;
  if (!image || !silent || !commands || !recoveries) return r;
  r.image = [image] {
    // The first call, with no buffer, only asks for the size; the second fills the vector.
    Bytes b(image(nullptr, 0));
    image(b.data(), static_cast<unsigned>(b.size()));
    return b;
  };
  r.silentBlock = silent;
  r.commands = commands;
  r.recoveries = recoveries;
  return r;
}

Bytes Pattern(std::size_t n) {
  Bytes b(n);
  // The i / 256 term makes each 256-byte row differ from the one before, so a misplaced block
  // shows up in the comparison: b[0] is 3, while b[256] is 16.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + i / 256 * 13 + 3) & 0xFF);
  return b;
}

double ThreadCPUMs() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto ms = [](const FILETIME& f) {
    // FILETIME counts units of 100 ns, so 10000 of them make a millisecond.
    return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32 | f.dwLowDateTime) / 10000.0;
  };
  return ms(kernel) + ms(user);
}

// A list box that lists the file.
BOOL CALLBACK ListingFile(HWND h, LPARAM l) {
  auto* f = reinterpret_cast<TextSearch*>(l);
  wchar_t cls[32] = {};
  GetClassNameW(h, cls, 32);
  if (lstrcmpiW(cls, L"ListBox") != 0) return TRUE;
  // Starting at -1 searches the whole list; a negative result means no exact match, and the
  // enumeration goes on to the next child.
  if (SendMessageW(h, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(f->text)) < 0) return TRUE;
  f->found = h;
  return FALSE;
}

HWND FindFileList(HWND dialog, const wchar_t* file) {
  TextSearch f{file, 0, nullptr};
  EnumChildWindows(dialog, ListingFile, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

// The host's own steps, run by its own timer: inside the plug-in's modal
// loop and transfer waits, as a host's handlers run.
struct Session {
  enum class Phase { Find, Transfer, Hold, Closing, Done };
  std::string mode;
  int holdMs = 0;
  Receiver rx;
  Bytes file;
  void(__stdcall* closeHW)() = nullptr;
  Phase phase = Phase::Find;
  HWND dialog = nullptr, start = nullptr, close = nullptr;
  DWORD t0 = 0, held = 0;
  double cpu0 = 0;
  bool transferred = false, closedInTransfer = false;
  unsigned commandsAtClose = 0;

  // One tick of the timer. Returning without changing the phase means trying again at the next
  // tick, so nothing in here waits.
  void Step() {
    switch (phase) {
      case Phase::Find: {
        dialog = FindWindowW(nullptr, L"KXJ537 Firmware Update");
        if (!dialog || !IsWindowVisible(dialog)) return;
        HWND list = FindFileList(dialog, L"KXJ537.Bit");
        start = ChildByText(dialog, L"Start");
        close = ChildByText(dialog, L"Close");
        Check(list && start && close, "update: the dialog shows the file, \"Start\" and \"Close\"");
        if (!list || !start || !close) {
          phase = Phase::Done;
          return;
        }
        const LRESULT i =
            SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"KXJ537.Bit"));
        // LB_SETCURSEL does not notify the parent, so the LBN_SELCHANGE a user's click would cause
        // is sent by hand afterwards.
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        t0 = GetTickCount();
        cpu0 = ThreadCPUMs();
        // Posted, not sent, so that the phase is already Transfer when the click is handled. With
        // a sent click, ticks arriving during the transfer would still find the phase Find and
        // start again.
        PostMessageW(start, BM_CLICK, 0, 0);
        phase = Phase::Transfer;
        return;
      }
      case Phase::Transfer: {
        const DWORD took = GetTickCount() - t0;
        if (mode == "usb-close") {
          if (took < 1500) return;
          // The transfer waits for an answer that does not come.
          const double cpu = ThreadCPUMs() - cpu0;
          std::printf("update: window thread used %.0f ms of CPU in %lu ms of a transfer wait\n", cpu,
                      static_cast<unsigned long>(took));
          // At 1500 ms this allows just under 450 ms of CPU time, kernel and user together.
          Check(cpu < 0.3 * took, "update: a transfer wait does not spin a core (" + std::to_string(static_cast<int>(cpu)) +
                                      " ms CPU in " + std::to_string(took) + " ms)");
          // Taken before the close, so that any command sent during or after it changes the count.
          commandsAtClose = rx.commands();
          closedInTransfer = true;
          closeHW();  // from the host's own handler, inside the transfer's wait
          phase = Phase::Done;
          return;
        }
        // Both conditions are needed: "Start" may still be enabled at a tick before its click is
        // handled. A transfer that ends with another image size is reported through the 60 s
        // limit.
        if (!IsWindowEnabled(start) || rx.image().size() != file.size()) {
          if (took > 60000) {
            Check(false, "update: the transfer ended within 60 s");
            phase = Phase::Done;
          }
          return;
        }
        const double cpu = ThreadCPUMs() - cpu0;
        transferred = rx.image() == file;
        Check(transferred, "update over " + mode + ": the receiver holds the file byte for byte (" +
                               std::to_string(file.size()) + " bytes in " + std::to_string(took) + " ms)");
        std::printf("update: window thread used %.0f ms of CPU in the %lu ms of the transfer\n", cpu,
                    static_cast<unsigned long>(took));
        if (holdMs > 0) {
          std::printf("ready\n");
          std::fflush(stdout);
          held = GetTickCount();
          phase = Phase::Hold;
          return;
        }
        PostMessageW(close, BM_CLICK, 0, 0);
        phase = Phase::Closing;
        return;
      }
      case Phase::Hold:
        // The unsigned difference stays right when the tick count wraps around.
        if (GetTickCount() - held < static_cast<DWORD>(holdMs)) return;
        PostMessageW(close, BM_CLICK, 0, 0);
        phase = Phase::Closing;
        return;
      case Phase::Closing:
        if (!IsWindowVisible(dialog)) phase = Phase::Done;
        return;
      case Phase::Done: return;
    }
  }
};

// Null except while the session is being pumped; it points to a local of RunUpdateSession.
Session* g_session = nullptr;

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_TIMER && g_session) {
    g_session->Step();
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

}  // namespace

int RunUpdateSession(HMODULE dll, const std::string& mode, int holdMs) {
  g_failures = 0;
  auto openHW = Proc<bool(__stdcall*)()>(dll, "OpenHW");
  auto closeHW = Proc<void(__stdcall*)()>(dll, "CloseHW");
  const bool lan = mode == "lan";
  // Over the LAN the receiver runs here, where the plug-in's default address leads.
  std::unique_ptr<sim::ReceiverEngine> engine;
  // Declared after the engine it refers to, so it is destroyed first on every return.
  std::unique_ptr<sim::LANReceiver> lanRx;
  if (lan) {
    net::WSAStartup();
    engine = std::make_unique<sim::ReceiverEngine>();
    lanRx = std::make_unique<sim::LANReceiver>(*engine, net::inet_addr("192.168.1.10"));
    lanRx->SetPace(60);
    Check(lanRx->Start(), "update: the simulated receiver listens on 192.168.1.10");
  }
  DeleteFileA("KXJ537V2.22");
  Session s;
  s.mode = mode;
  s.holdMs = holdMs;
  s.closeHW = closeHW;
  s.file = Pattern(lan ? 6000 : 20000);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // library opens.
  std::ofstream("KXJ537.Bit", std::ios::binary)
      .write(reinterpret_cast<const char*>(s.file.data()), static_cast<std::streamsize>(s.file.size()));
  Check(openHW(), "update: OpenHW");
  HWND window = FindWindowW(nullptr, L"KXJ537 Control");
  HWND update = window ? ChildByText(window, L"Update") : nullptr;
  Pump(15000, [&] { return update && IsWindowEnabled(update); });
  Check(update && IsWindowEnabled(update), "update: the receiver answered and \"Update\" is enabled");
  if (lan) {
    s.rx.image = [&] { return engine->firmware.Image(); };
    s.rx.commands = [&] { return static_cast<unsigned>(engine->Commands().size()); };
    s.rx.recoveries = [&] { return engine->firmware.RecoveryClears(); };
    s.rx.silentBlock = [&](unsigned b) {
      sim::FirmwareMemory::Knobs k;
      k.silent = b ? sim::FirmwareMemory::Silent::Block : sim::FirmwareMemory::Silent::None;
      k.silentBlock = b;
      engine->firmware.SetKnobs(k);
    };
  } else {
    s.rx = USBReceiver();
    Check(static_cast<bool>(s.rx.image), "update: the stand-in receiver's firmware side is reachable");
  }
  if (!update || !IsWindowEnabled(update) || !s.rx.image) {
    closeHW();
    return g_failures;
  }
  // Set before the click on "Update", so the transfer is sure to meet the silent block and still
  // be waiting when Step closes the library.
  if (mode == "usb-close") s.rx.silentBlock(2);

  WNDCLASSW wc{};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KxjUpdateHost";
  RegisterClassW(&wc);
  // A message-only window: never visible, yet it receives the timer's messages.
  HWND host = CreateWindowW(L"KxjUpdateHost", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  g_session = &s;
  SetTimer(host, 1, 50, nullptr);
  PostMessageW(update, BM_CLICK, 0, 0);
  // Twice the 60 s transfer limit in Step, so a stuck transfer is normally reported there first.
  Pump(120000, [&] { return s.phase == Session::Phase::Done; });
  KillTimer(host, 1);
  g_session = nullptr;
  DestroyWindow(host);
  Check(s.phase == Session::Phase::Done, "update: the session finished");

  if (mode == "usb-close") {
    Pump(500);
    Check(s.closedInTransfer && !FindWindowW(nullptr, L"KXJ537 Firmware Update") &&
              !FindWindowW(nullptr, L"KXJ537 Control"),
          "update: CloseHW from the host's handler during a transfer closed the windows");
    Check(s.rx.recoveries() == 0 && s.rx.commands() == s.commandsAtClose,
          "update: nothing was sent after that close (no recovery)");
    Check(openHW(), "update: the library opens again after that close");
  }
  // In "usb-close" this pairs with the second open; in the other modes, with the first.
  closeHW();
  if (lan) {
    // The receiver goes before WSACleanup, which ends the use of its sockets.
    lanRx.reset();
    net::WSACleanup();
  }
  return g_failures;
}
