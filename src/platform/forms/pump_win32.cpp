#include "platform/forms/application.h"
#include "platform/forms/timer.h"
#include "platform/forms/backend_win32.h"
#include "platform/forms/native_win32.h"
#include "platform/trace.h"

namespace forms {
namespace {

// Posted to the message window when work was posted.
constexpr UINT kWakeMessage = WM_APP + 1;

}  // namespace

void win32::ReportFailure() {
  try {
    Application().HandleException(std::current_exception());
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
}

LRESULT CALLBACK Win32Backend::PumpProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (!self || (m != kWakeMessage && m != WM_TIMER)) return DefWindowProcW(h, m, w, l);
  try {
    if (m == WM_TIMER) {
      self->OnTimer(w);
    } else {
      // Cleared first: work posted from now on wakes us again.
      self->wakePending_ = false;
      TApplication& app = Application();
      app.RunPostedWork(app.PostedCount());
    }
  } catch (...) {
    win32::ReportFailure();
  }
  return 0;
}

// A fresh id at each arming: a tick still queued for the old one is dropped.
void Win32Backend::Arm(TTimer& t) {
  Disarm(&t);
  if (!t.Active()) return;
  Start();
  const UINT_PTR id = nextTimerId_++;
  if (!SetTimer(pump_.load(), id, t.Interval(), nullptr)) return;
  timerIds_[&t] = id;
  timers_[id] = &t;
}

void Win32Backend::Disarm(const TComponent* c) {
  auto it = timerIds_.find(c);
  if (it == timerIds_.end()) return;
  KillTimer(pump_.load(), it->second);
  timers_.erase(it->second);
  timerIds_.erase(it);
}

void Win32Backend::OnTimer(UINT_PTR id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  TTimer* t = it->second;
  Application().Dispatch([t] { t->Tick(); });
}

void Win32Backend::WakeUp() {
  HWND pump = pump_.load();
  if (!pump || wakePending_.exchange(true)) return;
  if (!PostMessageW(pump, kWakeMessage, 0, 0)) wakePending_ = false;
}

// A quit message ends our loops and stays for the loop that owns the thread.
bool Win32Backend::Dispatch(MSG& msg) {
  if (msg.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(msg.wParam));
    Application().Terminate();
    return false;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void Win32Backend::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!Dispatch(msg)) break;
  }
  // Work posted while there was no message window to wake.
  if (!pump_.load()) {
    TApplication& app = Application();
    app.RunPostedWork(app.PostedCount());
  }
}

bool Win32Backend::HandleMessage(std::uint32_t boundMs) {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!pump_.load() && Application().RunPostedWork(1) > 0) return true;
    const DWORD woke = MsgWaitForMultipleObjectsEx(0, nullptr, boundMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // Woken for a sent message, which the peek handles: nothing to dispatch.
    if (woke != WAIT_OBJECT_0 || !PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  }
  Dispatch(msg);
  return true;
}

}  // namespace forms
