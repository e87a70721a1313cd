#include "platform/forms/backend_win32.h"

#include <commctrl.h>
#include <windowsx.h>

#include "platform/forms/forms.h"
#include "platform/forms/native_win32.h"
#include "platform/trace.h"

// The window procedures. No failure may unwind through the platform's code
// that called them: each is reported where it happens.
namespace forms {

using win32::KeyShift;
using win32::MouseShift;

LRESULT CALLBACK Win32Backend::WindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (!self) return DefWindowProcW(h, m, w, l);
  try {
    return self->OnWindowMessage(h, m, w, l);
  } catch (...) {
    win32::ReportFailure();
    return m == WM_NCCREATE ? TRUE : 0;
  }
}

LRESULT CALLBACK Win32Backend::ControlProc(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR ref) {
  auto* self = reinterpret_cast<Win32Backend*>(ref);
  try {
    if (m == WM_NCDESTROY) {
      RemoveWindowSubclass(h, &Win32Backend::ControlProc, id);
      self->Forget(h);
    } else if (!self->echo_ && !self->tearing_) {
      if (const std::optional<LRESULT> r = self->OnControlInput(h, m, w, l)) return *r;
      // The handler may have destroyed the window.
      if (!IsWindow(h)) return 0;
    }
  } catch (...) {
    win32::ReportFailure();
  }
  return DefSubclassProc(h, m, w, l);
}

// Our own windows: forms and the boxes that hold controls.
LRESULT Win32Backend::OnWindowMessage(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCDESTROY) {
    Forget(h);
    return DefWindowProcW(h, m, w, l);
  }
  const Part* part = PartOf(h);
  if (!part || tearing_) return DefWindowProcW(h, m, w, l);
  TControl& c = *part->control;
  const Native* self = Find(&c);
  if (!self) return DefWindowProcW(h, m, w, l);
  const bool form = self->kind == Kind::Form;
  switch (m) {
    case WM_COMMAND:
      if (l) {
        OnCommand(reinterpret_cast<HWND>(l), HIWORD(w));
        return 0;
      }
      break;
    case WM_NOTIFY: return OnNotify(*reinterpret_cast<const NMHDR*>(l));
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (l) {
        OnScroll(reinterpret_cast<HWND>(l), LOWORD(w));
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      if (HBRUSH b = CtlColor(reinterpret_cast<HDC>(w), reinterpret_cast<HWND>(l))) return reinterpret_cast<LRESULT>(b);
      break;
    case WM_ERASEBKGND: return 1;  // WM_PAINT covers all of it
    case WM_PAINT: Paint(h); return 0;
    case WM_PRINTCLIENT: {
      RECT all{};
      GetClientRect(h, &all);
      PaintContent(reinterpret_cast<HDC>(w), h, all);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      if (!echo_) OnMouse(h, c, m, w, l);
      return 0;
    case WM_CAPTURECHANGED:
      if (pressed_) {
        if (Native* n = Find(pressed_)) Repaint(*n);
        pressed_ = nullptr;
      }
      clickOn_ = nullptr;
      return 0;
    case WM_MOUSEWHEEL:
      // The model offers it to the parents; the platform must not as well.
      if (!echo_) {
        MouseWheel(WheelTarget(c, l), GET_WHEEL_DELTA_WPARAM(w), MouseShift(GET_KEYSTATE_WPARAM(w)),
                   {GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      }
      return 0;
    case WM_KEYUP:
      if (!echo_) KeyUp(c, static_cast<std::uint16_t>(w), KeyShift());
      return 0;
    case WM_KEYDOWN:
      if (w == VK_TAB && !echo_) {
        TabFrom(c, GetKeyState(VK_SHIFT) < 0);
        return 0;
      }
      break;
    default:
      if (form) return OnFrame(h, static_cast<TForm&>(c), m, w, l);
      break;
  }
  return DefWindowProcW(h, m, w, l);
}

// What only a form's window does: closing, focus, and the inner border.
LRESULT Win32Backend::OnFrame(HWND h, TForm& f, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CLOSE:
      if (!echo_) CloseByUser(f);
      return 0;
    case WM_SETFOCUS:
      // Activation focuses the form: the focus goes on to its active control.
      if (TControl* a = f.ActiveControl()) {
        if (const Native* an = Find(a); an && an->hwnd && IsWindowVisible(an->hwnd) && IsWindowEnabled(an->hwnd)) {
          Quiet q(echo_);
          SetFocus(FocusWindow(*an));
        }
      }
      return 0;
    case WM_NCCALCSIZE: {
      const LRESULT r = DefWindowProcW(h, m, w, l);
      const int b = f.BorderWidth();
      if (b > 0) {
        RECT* rc = w ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(l)->rgrc[0] : reinterpret_cast<RECT*>(l);
        InflateRect(rc, -b, -b);
      }
      return r;
    }
    case WM_NCPAINT: {
      const LRESULT r = DefWindowProcW(h, m, w, l);
      if (f.BorderWidth() > 0) PaintBorder(h, f);
      return r;
    }
    default: return DefWindowProcW(h, m, w, l);
  }
}

// Input to a standard control; nullopt lets the control go on with it.
std::optional<LRESULT> Win32Backend::OnControlInput(HWND h, UINT m, WPARAM w, LPARAM l) {
  const Part* part = PartOf(h);
  if (!part || part->index == kArrows) return std::nullopt;
  TControl& c = *part->control;
  switch (m) {
    case WM_SETFOCUS: FocusControl(c); break;
    case WM_KEYUP: KeyUp(c, static_cast<std::uint16_t>(w), KeyShift()); break;
    case WM_KEYDOWN:
      if (w != VK_TAB || GetKeyState(VK_CONTROL) < 0) break;
      TabFrom(c, GetKeyState(VK_SHIFT) < 0);
      return 0;
    case WM_CHAR:
      if (w == L'\t') return 0;  // no beep for the Tab that moved the focus
      break;
    case WM_MOUSEMOVE: MouseMove(c, MouseShift(w), GET_X_LPARAM(l), GET_Y_LPARAM(l)); break;
    case WM_MOUSEWHEEL: {
      TControl& target = WheelTarget(c, l);
      const Native* n = Find(&target);
      const bool list = &target == &c && n && (n->kind == Kind::FileList || n->kind == Kind::DirList);
      MouseWheel(target, GET_WHEEL_DELTA_WPARAM(w), MouseShift(GET_KEYSTATE_WPARAM(w)), {GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      // Lists scroll themselves; the others would pass it up to the parents again.
      if (list) return std::nullopt;
      return 0;
    }
    default: break;
  }
  return std::nullopt;
}


}  // namespace forms
