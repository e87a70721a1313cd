/*
 * Keeps native windows in step with the control model, with natives_ as the record of what exists.
 * Created notes a component in live_ and realizes a control once its parent has a window; Changed
 * copies one property across, and Destroying takes the window away. A change from a thread other
 * than owner_ is posted to that thread, while a destruction from elsewhere orphans the whole
 * backend. The echo_ and tearing_ counters are raised while the backend itself causes window
 * messages. Start sets up the window classes and the message window; Stop removes them along with
 * the cached fonts and brushes.
 */
#include "platform/forms/backend_win32.h"

#include <commctrl.h>

#include <stdexcept>

#include "platform/forms/application.h"
#include "platform/forms/form.h"
#include "platform/forms/timer.h"
#include "platform/forms/text_win32.h"

namespace forms {
namespace {

// The module this code is in: the DLL when linked into one, else the program.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

}  // namespace

// EnumThreadWindows calls this for the thread's top-level windows. Windows already disabled are
// left out, because EndModal enables what is listed here.
BOOL CALLBACK Win32Backend::CollectEnabled(HWND h, LPARAM l) {
  auto* scan = reinterpret_cast<ModalScan*>(l);
  Modal& m = *scan->modal;
  if (h != m.form && h != scan->pump && IsWindowVisible(h) && IsWindowEnabled(h)) m.disabled.push_back(h);
  return TRUE;
}

Win32Backend::~Win32Backend() {
  // Components must not outlive their backend; whatever is left goes now.
  std::vector<HWND> forms;
  // The handles are copied first: Forget can erase records from natives_, which would upset this
  // loop if windows were destroyed inside it.
  for (auto& [c, n] : natives_) {
    if (n.kind == Kind::Form && n.hwnd) forms.push_back(n.hwnd);
  }
  {
    Quiet q(tearing_);
    for (HWND h : forms) {
      if (IsWindow(h)) DestroyWindow(h);
    }
  }
  natives_.clear();
  timers_.clear();
  timerIds_.clear();
  Stop();
}

// Window classes, common controls and the message window, at the first
// component; Stop undoes it when the last one is gone, so that the DLL can
// be unloaded and loaded again.
void Win32Backend::Start() {
  // started_ is set only once the message window exists, so after a throw below the next call
  // tries again.
  if (started_) return;
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  instance_ = ThisModule();
  owner_ = GetCurrentThreadId();

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &Win32Backend::WindowProc;
  wc.hInstance = instance_;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.style = CS_DBLCLKS;
  wc.lpszClassName = kBoxClass;
  RegisterClassExW(&wc);
  wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.lpszClassName = kFormClass;
  RegisterClassExW(&wc);
  WNDCLASSEXW pc{};
  pc.cbSize = sizeof(pc);
  pc.lpfnWndProc = &Win32Backend::PumpProc;
  pc.hInstance = instance_;
  pc.lpszClassName = kPumpClass;
  RegisterClassExW(&pc);

  HWND pump = CreateWindowExW(0, kPumpClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, this);
  if (!pump) throw std::runtime_error("cannot create the message window");
  wakePending_ = false;
  pump_ = pump;
  started_ = true;
  // Work posted before there was a window to wake.
  if (Application().PostedCount() > 0) WakeUp();
}

void Win32Backend::Stop() {
  // After Orphan the windows may still exist, so their classes stay registered.
  if (!started_ || orphaned_) return;
  started_ = false;
  // pump_ reads null before the window goes, and the window goes before its class, since a class
  // with a living window cannot be unregistered.
  if (HWND pump = pump_.exchange(nullptr)) DestroyWindow(pump);
  UnregisterClassW(kFormClass, instance_);
  UnregisterClassW(kBoxClass, instance_);
  UnregisterClassW(kPumpClass, instance_);
  for (auto& [key, font] : fonts_) DeleteObject(font);
  fonts_.clear();
  for (auto& [rgb, brush] : brushes_) DeleteObject(brush);
  brushes_.clear();
}

void Win32Backend::StopIfIdle() {
  if (natives_.empty() && timers_.empty()) Stop();
}

// The pointer stays valid while other records are added or erased, but not once this control's own
// record is erased.
Win32Backend::Native* Win32Backend::Find(const TControl* c) {
  auto it = natives_.find(c);
  return it == natives_.end() ? nullptr : &it->second;
}

const Win32Backend::Native* Win32Backend::Find(const TControl* c) const {
  auto it = natives_.find(c);
  return it == natives_.end() ? nullptr : &it->second;
}

const Win32Backend::Part* Win32Backend::PartOf(HWND h) const {
  auto it = parts_.find(h);
  return it == parts_.end() ? nullptr : &it->second;
}

HWND Win32Backend::Handle(const TComponent& c) const {
  auto it = natives_.find(&c);
  return it == natives_.end() ? nullptr : it->second.hwnd;
}

HWND NativeHandle(const TComponent& c) {
  auto* backend = dynamic_cast<Win32Backend*>(&Application().backend());
  return backend ? backend->Handle(c) : nullptr;
}

void Win32Backend::Created(TComponent& c) {
  if (orphaned_) return;
  live_.insert(&c);
  if (auto* t = dynamic_cast<TTimer*>(&c)) {
    Arm(*t);
    return;
  }
  if (auto* control = dynamic_cast<TControl*>(&c)) Realize(*control);
}

// Makes the control's window once its parent has one, then those of its
// children that are waiting for it.
void Win32Backend::Realize(TControl& c) {
  // A control still loading is realized later by its own Created call; one that already has a
  // record is left alone, so a repeated call changes nothing.
  if (!c.IsLoaded() || Find(&c)) return;
  const std::optional<Kind> kind = KindOf(c);
  if (!kind) return;
  HWND parent = nullptr;
  if (*kind != Kind::Form) {
    const Native* p = Find(c.Parent());
    if (!p || !p->hwnd) return;
    parent = p->hwnd;
  }
  Start();
  Build(c, *kind, parent);
  for (TControl* child : c.Controls()) Realize(*child);
}

// Takes the windows of a control away; its record is already out of the table.
void Win32Backend::Discard(Native& n) {
  DropHint(n);
  if (IsGraphic(n.kind)) {
    // A graphic control has no window to destroy; the area it last covered is repainted instead,
    // if its host is still known.
    if (PartOf(n.host)) InvalidateRect(n.host, &n.shown, FALSE);
    return;
  }
  Quiet q(tearing_);
  if (n.arrows) DestroyWindow(n.arrows);
  if (n.hwnd) DestroyWindow(n.hwnd);
}

void Win32Backend::Recreate(TControl& c) {
  auto it = natives_.find(&c);
  if (it == natives_.end()) return;
  // The record leaves the table before the windows go: Realize returns early for a control that
  // still has one, and Forget then finds none to erase for it.
  Native n = std::move(it->second);
  natives_.erase(it);
  Discard(n);
  Realize(c);
}

void Win32Backend::Reparent(Native& n) {
  TControl& c = *n.control;
  const Native* p = Find(c.Parent());
  if (n.kind == Kind::Form) return;
  if (!p || !p->hwnd) {
    // Without a parent window there is nothing to show it on.
    Recreate(c);
    return;
  }
  if (IsGraphic(n.kind)) {
    // Has to come before host changes, as the old window is known only from that field.
    Repaint(n);
    DropHint(n);
    n.host = p->hwnd;
    Quiet q(echo_);
    Apply(n, Prop::Bounds);
    Apply(n, Prop::Hint);
    return;
  }
  Quiet q(echo_);
  DropHint(n);
  SetParent(n.hwnd, p->hwnd);
  // The arrows are a window beside the edit, not inside it, so moving the edit does not carry them
  // along.
  if (n.arrows) SetParent(n.arrows, p->hwnd);
  ApplyBounds(n);
  Apply(n, Prop::Hint);
}

void Win32Backend::Forget(HWND h) {
  auto it = parts_.find(h);
  if (it == parts_.end()) return;
  const Part part = it->second;
  parts_.erase(it);
  if (part.index == kMain) {
    auto n = natives_.find(part.control);
    // A recreated control may already have a newer window in its record; the end of the old window
    // must not erase that.
    if (n != natives_.end() && n->second.hwnd == h) {
      n->second.hwnd = nullptr;
      DropHint(n->second);
      natives_.erase(n);
    }
  }
  // Graphic controls painted on this window go with it.
  for (auto i = natives_.begin(); i != natives_.end();) {
    if (i->second.host != h) {
      ++i;
      continue;
    }
    DropHint(i->second);
    i = natives_.erase(i);
  }
}

void Win32Backend::PostToOwner(const TComponent* c, Prop p, bool front) {
  Application().Post([this, c, p, front] {
    // The component may be destroyed before this runs, so its address is looked up in live_ before
    // anything is read through it. Changed then runs on the owner thread and takes the model's
    // value as it is at that time.
    if (orphaned_ || !live_.count(c)) return;
    auto* component = const_cast<TComponent*>(c);
    if (!front) {
      Changed(*component, p);
    } else if (auto* f = dynamic_cast<TForm*>(component)) {
      BringToFront(*f);
    }
  });
}

void Win32Backend::Orphan() {
  orphaned_ = true;
  const auto leave = [](HWND h) {
    if (!h || !IsWindow(h)) return;
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    const bool ours = lstrcmpW(cls, kFormClass) == 0 || lstrcmpW(cls, kBoxClass) == 0 || lstrcmpW(cls, kPumpClass) == 0;
    // A control's class procedure skips the subclass that calls us.
    const LONG_PTR proc = ours ? reinterpret_cast<LONG_PTR>(&DefWindowProcW) : static_cast<LONG_PTR>(GetClassLongPtrW(h, GCLP_WNDPROC));
    SetWindowLongPtrW(h, GWLP_WNDPROC, proc);
  };
  for (auto& [c, n] : natives_) {
    leave(n.hwnd);
    leave(n.arrows);
    for (HWND item : n.items) leave(item);
    // ShowWindow would wait for the owning thread; this call only queues the request.
    if (n.kind == Kind::Form && n.hwnd) ShowWindowAsync(n.hwnd, SW_HIDE);
  }
  leave(pump_.load());
  natives_.clear();
  parts_.clear();
  timers_.clear();
  timerIds_.clear();
  live_.clear();
}

void Win32Backend::Changed(TComponent& c, Prop p) {
  if (orphaned_) return;
  if (Foreign()) {
    PostToOwner(&c, p, false);
    return;
  }
  if (p == Prop::Timer) {
    if (auto* t = dynamic_cast<TTimer*>(&c)) Arm(*t);
    return;
  }
  auto* control = dynamic_cast<TControl*>(&c);
  if (!control) return;
  Native* n = Find(control);
  if (!n) {
    // Without a record the only change that matters is a new parent, which may have the window
    // this control was waiting for.
    if (p == Prop::Parent) Realize(*control);
    return;
  }
  if (p == Prop::Parent) {
    Reparent(*n);
    return;
  }
  // Styles that a window takes only when it is made.
  if ((p == Prop::Alignment && (n->kind == Kind::Edit || n->kind == Kind::SpinEdit)) ||
      (p == Prop::Style && n->kind == Kind::ScrollBar)) {
    Recreate(*control);
    return;
  }
  Quiet q(echo_);
  Apply(*n, p);
}

void Win32Backend::Destroying(TComponent& c) {
  if (orphaned_) return;
  if (Foreign()) {
    // One component destroyed on another thread gives up all the windows, as DestroyWindow works
    // only on the thread that made them.
    Orphan();
    return;
  }
  live_.erase(&c);
  // Only the address: the component is partly destroyed.
  Disarm(&c);
  const void* key = &c;
  if (static_cast<const void*>(pressed_) == key) pressed_ = nullptr;
  if (static_cast<const void*>(clickOn_) == key) clickOn_ = nullptr;
  auto it = natives_.find(&c);
  if (it != natives_.end()) {
    Native n = std::move(it->second);
    natives_.erase(it);
    Discard(n);
  }
  StopIfIdle();
}

void Win32Backend::BringToFront(TForm& f) {
  if (orphaned_) return;
  if (Foreign()) {
    PostToOwner(&f, Prop::Visible, true);
    return;
  }
  const Native* n = Find(&f);
  if (!n || !n->hwnd || !IsWindowVisible(n->hwnd)) return;
  Quiet q(echo_);
  SetWindowPos(n->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(n->hwnd);
}

bool Win32Backend::DisabledByModal(HWND h) const {
  for (const Modal& m : modal_) {
    for (HWND d : m.disabled) {
      if (d == h) return true;
    }
  }
  return false;
}

void Win32Backend::BeginModal(TForm& f) {
  const Native* n = Find(&f);
  // The active window is noted before anything is disabled, so that EndModal can return to it.
  Modal m{n ? n->hwnd : nullptr, GetActiveWindow(), {}};
  ModalScan scan{&m, pump_.load()};
  // Every other window of the thread refuses input, the host's included.
  EnumThreadWindows(GetCurrentThreadId(), &CollectEnabled, reinterpret_cast<LPARAM>(&scan));
  Quiet q(echo_);
  // Each nested loop lists only what it disabled itself: if form A opens B and B opens C, the
  // first list holds A and the second only B, so ending C enables B and leaves A refusing input.
  for (HWND h : m.disabled) EnableWindow(h, FALSE);
  modal_.push_back(std::move(m));
}

void Win32Backend::EndModal(TForm&) {
  if (modal_.empty()) return;
  Modal m = std::move(modal_.back());
  // Popped before the loop below, so that DisabledByModal looks only at the modal loops still
  // running.
  modal_.pop_back();
  Quiet q(echo_);
  for (auto it = m.disabled.rbegin(); it != m.disabled.rend(); ++it) {
    if (!IsWindow(*it) || DisabledByModal(*it)) continue;
    // A form the program disabled meanwhile stays disabled.
    const Part* part = PartOf(*it);
    if (part && !part->control->Enabled()) continue;
    EnableWindow(*it, TRUE);
  }
  if (m.previous && IsWindow(m.previous)) SetActiveWindow(m.previous);
}

TSize Win32Backend::NonClientSize(const TForm& f) const {
  const auto [style, exStyle] = FormStyles(f);
  RECT r{0, 0, 0, 0};
  // An empty client rectangle grows to the frame alone. If it becomes -8, -31, 8, 8 and
  // BorderWidth is 2, the result is 8 + 8 + 4 = 20 wide and 8 + 31 + 4 = 43 high.
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  const int border = 2 * f.BorderWidth();
  return {r.right - r.left + border, r.bottom - r.top + border};
}

int Win32Backend::ShowMessageBox(const std::string& text, const std::string& caption, int flags) {
  return MessageBoxW(GetActiveWindow(), win32::Wide(text).c_str(), win32::Wide(caption).c_str(),
                     static_cast<UINT>(flags));
}

void Win32Backend::ShowException(const std::string& message) {
  MessageBoxW(GetActiveWindow(), win32::Wide(message).c_str(), L"Error", MB_OK | MB_ICONSTOP);
}

}  // namespace forms
