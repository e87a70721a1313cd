#include "platform/forms/backend_win32.h"

#include <windowsx.h>

#include "platform/forms/forms.h"
#include "platform/forms/native_win32.h"

// Mouse input on forms and boxes, for them or for the graphic controls on them.
namespace forms {

using win32::BoundsOf;
using win32::MouseShift;

// The graphic control under a point of its parent's window, the last made on
// top; disabled ones let the mouse through.
TControl* Win32Backend::GraphicAt(TControl& box, POINT pt) {
  const auto& children = box.Controls();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    TControl* c = *it;
    if (c->IsWindowed() || !c->Visible() || !c->Enabled() || !Find(c)) continue;
    const RECT r = BoundsOf(*c);
    if (PtInRect(&r, pt)) return c;
  }
  return nullptr;
}

TControl& Win32Backend::WheelTarget(TControl& receiver, LPARAM l) {
  POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  const Part* part = PartOf(WindowFromPoint(pt));
  if (!part) return receiver;
  TControl& under = *part->control;
  if (const Native* n = Find(&under); n && n->hwnd && ScreenToClient(n->hwnd, &pt)) {
    if (TControl* g = GraphicAt(under, pt)) return *g;
  }
  return under;
}

// Mouse input on a form or box, for it or for a graphic control on it. A
// double click gives OnDblClick only to a control with a handler for it, so
// that one with just OnClick sees one click per press, as on the platform.
void Win32Backend::OnMouse(HWND h, TControl& box, UINT m, WPARAM w, LPARAM l) {
  const POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  if (pressed_) {
    const RECT r = BoundsOf(*pressed_);
    const bool inside = PtInRect(&r, pt);
    if (m == WM_MOUSEMOVE) {
      if (inside != pressedInside_) {
        pressedInside_ = inside;
        Repaint(*Find(pressed_));
      }
    } else if (m == WM_LBUTTONUP) {
      TControl* button = pressed_;
      pressed_ = nullptr;
      ReleaseCapture();
      Repaint(*Find(button));
      if (inside) Click(*button);
    }
    return;
  }
  // While the button is held, the control it went down on keeps the mouse,
  // also beyond its bounds, as a captured control does on the platform.
  const bool held = m == WM_MOUSEMOVE && clickOn_ && GetCapture() == h;
  TControl* hit = held ? clickOn_ : GraphicAt(box, pt);
  if (hit == &box) hit = nullptr;
  TControl& target = hit ? *hit : box;
  switch (m) {
    case WM_MOUSEMOVE:
      MouseMove(target, MouseShift(w), pt.x - (hit ? hit->Left() : 0), pt.y - (hit ? hit->Top() : 0));
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (hit && Find(hit)->kind == Kind::SpeedButton) {
        // Held down until the button is released, over it or not.
        pressed_ = hit;
        pressedInside_ = true;
        SetCapture(h);
        Repaint(*Find(hit));
        return;
      }
      if (m == WM_LBUTTONDBLCLK) {
        clickOn_ = nullptr;
        if (target.OnDblClick) DoubleClick(target);
        return;
      }
      clickOn_ = &target;
      SetCapture(h);
      return;
    case WM_LBUTTONUP: {
      TControl* down = clickOn_;
      clickOn_ = nullptr;
      if (GetCapture() == h) ReleaseCapture();
      if (down == &target) Click(target);
      return;
    }
    default: return;
  }
}


}  // namespace forms
