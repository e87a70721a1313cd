/*
 * Shows hints through a tooltip window that is created with a form's first hint and then shared by
 * its controls. ApplyHint removes the old tool and adds one from the current text and place, so it
 * serves a new, a changed and a cleared hint alike. The window, owner and id kept in Native let
 * DropHint find the tool again.
 */
#include "platform/forms/backend_win32.h"

#include <commctrl.h>

#include "platform/forms/forms.h"
#include "platform/forms/native_win32.h"
#include "platform/forms/text_win32.h"

// Hints as tooltips: one tooltip window a form, one tool a control.
namespace forms {

using win32::Wide;

void Win32Backend::DropHint(Native& n) {
  // The tooltip window is owned by the form's window and goes down with it, so the kept handle may
  // be stale.
  if (n.tipWindow && IsWindow(n.tipWindow)) {
    TTTOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = n.tipOwner;
    ti.uId = n.tipId;
    SendMessageW(n.tipWindow, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  n.tipWindow = nullptr;
}

void Win32Backend::ApplyHint(Native& n) {
  DropHint(n);
  TControl& c = *n.control;
  if (c.Hint().empty()) return;
  Native* form = Find(c.ParentForm());
  if (!form || !form->hwnd) return;
  if (!form->tips) {
    form->tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form->hwnd, nullptr,
                                 instance_, nullptr);
    if (!form->tips) return;
    SendMessageW(form->tips, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  std::wstring text = Wide(c.Hint());
  TTTOOLINFOW ti{};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.lpszText = text.data();
  // A graphic control has no window, so its tool is a rectangle in the host's window, told apart
  // by the control's address.
  if (IsGraphic(n.kind)) {
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = n.host;
    ti.uId = reinterpret_cast<UINT_PTR>(&c);
    ti.rect = n.shown;
  } else {
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = n.kind == Kind::Form ? n.hwnd : GetParent(n.hwnd);
    ti.uId = reinterpret_cast<UINT_PTR>(n.hwnd);
  }
  // Recorded only once the tool is added; after a failure tipWindow stays null and DropHint has
  // nothing to delete.
  if (SendMessageW(form->tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti))) {
    n.tipWindow = form->tips;
    n.tipOwner = ti.hwnd;
    n.tipId = ti.uId;
  }
}


}  // namespace forms
