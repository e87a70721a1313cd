/*
 * Brings native windows in line with the control model, one aspect at a time. Apply picks the
 * action by aspect and control kind, reads the current value from the control and sends it to the
 * window, so repeating a call does no harm. ApplyAll runs through the aspects in a fixed order.
 * Graphic controls have no window: for them a change means invalidating their rectangle on the
 * host window. The form code also keeps in Native what it last took from the model, to tell a move
 * by the program from one by the user.
 */
#include "platform/forms/backend_win32.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/forms/native_win32.h"
#include "platform/forms/text_win32.h"

// Copying an aspect of the model into the windows that show it.
namespace forms {
namespace {

// How far a combo box's list drops below its edit field.
constexpr int kDropDownHeight = 200;

}  // namespace

using win32::BoundsOf;
using win32::Wide;
using win32::WindowText;

// The order matters: the text must be in place before a selection can refer to it, and the items
// before an index can. Visible comes late so that a form is sized and filled before it appears,
// and Focus follows once the window is shown.
void Win32Backend::ApplyAll(Native& n) {
  for (Prop p : {Prop::Font, Prop::Bounds, Prop::Items, Prop::ItemIndex, Prop::Checked, Prop::Text, Prop::EditRules,
                 Prop::Range, Prop::Position, Prop::Selection, Prop::Enabled, Prop::Directory, Prop::Hint,
                 Prop::Visible, Prop::Focus}) {
    Apply(n, p);
  }
}

void Win32Backend::Repaint(const Native& n) {
  // The host must still be in the parts table; a window that was forgotten is not painted on.
  if (n.host && PartOf(n.host)) InvalidateRect(n.host, &n.shown, FALSE);
}

void Win32Backend::Apply(Native& n, Prop p) {
  TControl& c = *n.control;
  const Kind k = n.kind;
  HWND h = n.hwnd;
  if (IsGraphic(k)) {
    if (p == Prop::Bounds) ApplyBounds(n);
    else if (p == Prop::Hint) ApplyHint(n);
    else Repaint(n);
    return;
  }
  switch (p) {
    case Prop::Bounds: ApplyBounds(n); break;
    case Prop::Text:
      // An edit is set only when its text differs, because setting it moves the caret to the
      // start, which would disturb a user who is typing.
      if (k == Kind::Form || k == Kind::Button || k == Kind::CheckBox || k == Kind::RadioButton ||
          ((k == Kind::Edit || k == Kind::SpinEdit) && WindowText(h) != Wide(c.Text()))) {
        SetWindowTextW(h, Wide(c.Text()).c_str());
      } else if (k == Kind::Panel || k == Kind::GroupBox || k == Kind::RadioGroup) {
        // These captions are painted by our own code, so new text needs only a repaint.
        InvalidateRect(h, nullptr, FALSE);
      }
      break;
    case Prop::Enabled:
      // While a modal loop holds this form disabled, enabling it in the model must not let input
      // through; EndModal enables it later, going by the model's state.
      if (k == Kind::Form && c.Enabled() && DisabledByModal(h)) break;
      EnableWindow(h, c.Enabled());
      if (n.arrows) EnableWindow(n.arrows, c.Enabled());
      for (HWND item : n.items) EnableWindow(item, c.Enabled());
      break;
    case Prop::Visible: ApplyVisible(n); break;
    case Prop::Color: RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME); break;
    case Prop::Font:
      SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(Font(c.Font())), TRUE);
      for (HWND item : n.items) SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(Font(c.Font())), TRUE);
      if (k == Kind::RadioGroup) LayoutRadioItems(n);
      InvalidateRect(h, nullptr, FALSE);
      break;
    case Prop::Hint: ApplyHint(n); break;
    case Prop::Style:
      if (k == Kind::Form) ApplyFormStyle(n);
      break;
    case Prop::Checked:
      if (k == Kind::CheckBox || k == Kind::RadioButton) {
        const bool on = k == Kind::CheckBox ? static_cast<TCheckBox&>(c).Checked() : static_cast<TRadioButton&>(c).Checked();
        SendMessageW(h, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      break;
    case Prop::Items: ApplyItems(n); break;
    case Prop::ItemIndex: ApplyItemIndex(n); break;
    case Prop::EditRules:
      if (k == Kind::Edit || k == Kind::SpinEdit) {
        auto& e = static_cast<TEdit&>(c);
        SendMessageW(h, EM_SETREADONLY, e.ReadOnly(), 0);
        // To the edit control 0 means its own maximum, not an empty text, so zero and negative
        // lengths both lift the limit.
        SendMessageW(h, EM_LIMITTEXT, static_cast<WPARAM>(std::max(0, e.MaxLength())), 0);
        // A spin edit takes a sign too; it checks its text itself.
        if (k == Kind::Edit) {
          const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
          SetWindowLongPtrW(h, GWL_STYLE, e.NumbersOnly() ? style | ES_NUMBER : style & ~LONG_PTR{ES_NUMBER});
        }
      }
      break;
    case Prop::Selection:
      if (k == Kind::Edit || k == Kind::SpinEdit) {
        auto& e = static_cast<TEdit&>(c);
        // Both ends are converted separately, because a length in the model's text can differ from
        // its length in UTF-16. SelStart 2 with SelLength 3 converts offsets 2 and 5.
        SendMessageW(h, EM_SETSEL, static_cast<WPARAM>(win32::Utf16Offset(e.Text(), e.SelStart())),
                     static_cast<LPARAM>(win32::Utf16Offset(e.Text(), e.SelStart() + e.SelLength())));
      }
      break;
    case Prop::Range:
    case Prop::Position:
      if (k == Kind::ScrollBar) {
        ApplyScrollRange(n);
      } else if (k == Kind::ProgressBar) {
        auto& b = static_cast<TProgressBar&>(c);
        // The range goes first: the bar clamps a position to the range it has at that moment, so a
        // new position beyond the old maximum would be cut.
        SendMessageW(h, PBM_SETRANGE32, static_cast<WPARAM>(b.Min()), static_cast<LPARAM>(b.Max()));
        SendMessageW(h, PBM_SETPOS, static_cast<WPARAM>(b.Position()), 0);
      }
      break;
    case Prop::Focus:
      if (k == Kind::Form) ApplyFocus(n);
      break;
    case Prop::Directory:
      if (k == Kind::DirList) FillDirList(n);
      break;
    // Changed deals with Parent and Timer before it gets to Apply, and makes edits anew for
    // Alignment.
    case Prop::Parent:
    case Prop::Alignment:
    case Prop::Timer: break;
  }
}

void Win32Backend::ApplyBounds(Native& n) {
  TControl& c = *n.control;
  const RECT r = BoundsOf(c);
  const int w = c.Width();
  const int h = c.Height();
  switch (n.kind) {
    case Kind::Label:
    case Kind::Shape:
    case Kind::SpeedButton:
      // Invalidates the old rectangle, then the new one, so that a moved control leaves no image
      // behind.
      Repaint(n);
      n.shown = r;
      Repaint(n);
      if (n.tipWindow) {
        TTTOOLINFOW ti{};
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        ti.hwnd = n.tipOwner;
        ti.uId = n.tipId;
        // The tooltip is tied to a rectangle of the owner window and has to follow the control.
        ti.rect = r;
        SendMessageW(n.tipWindow, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
      }
      break;
    case Kind::Form: {
      // Where the user or the centring put the form stays, unless the model moved it.
      const bool moved = r.left != n.placed.left || r.top != n.placed.top;
      UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
      // Say the model placed the form at 100,100 and the user dragged it to 300,200. A new width
      // leaves the model's corner equal to placed, so only the size changes; setting Left to 150
      // differs and moves the form to 150,100.
      if (n.shownOnce && !moved) flags |= SWP_NOMOVE;
      SetWindowPos(n.hwnd, nullptr, r.left, r.top, w, h, flags);
      n.placed = r;
      break;
    }
    case Kind::SpinEdit: {
      // The arrows get a scroll bar's width but at most half the control: with a 17 pixel scroll
      // bar, width 100 splits into 83 and 17, width 20 into 10 and 10.
      const int arrows = std::min(GetSystemMetrics(SM_CXVSCROLL), w / 2);
      MoveWindow(n.hwnd, r.left, r.top, w - arrows, h, TRUE);
      MoveWindow(n.arrows, r.left + w - arrows, r.top, arrows, h, TRUE);
      break;
    }
    case Kind::ComboBox:
    // The height given to a combo box includes its dropped list; the edit field keeps its own
    // height. A control 21 high is passed as 221.
    case Kind::DriveComboBox: MoveWindow(n.hwnd, r.left, r.top, w, h + kDropDownHeight, TRUE); break;
    default:
      MoveWindow(n.hwnd, r.left, r.top, w, h, TRUE);
      if (n.kind == Kind::RadioGroup) LayoutRadioItems(n);
      break;
  }
}

void Win32Backend::ApplyFormStyle(Native& n) {
  const auto [style, ex] = FormStyles(static_cast<TForm&>(*n.control));
  // These bits are the window's present state, not part of the model's style. Without them a shown
  // form would lose its visible bit, and one disabled by a modal loop would take input again. The
  // new frame shows only after the SWP_FRAMECHANGED call below.
  const LONG_PTR keep = GetWindowLongPtrW(n.hwnd, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE);
  SetWindowLongPtrW(n.hwnd, GWL_STYLE, static_cast<LONG_PTR>(style | WS_CLIPCHILDREN) | keep);
  SetWindowLongPtrW(n.hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(ex & ~DWORD{WS_EX_TOPMOST}));
  // Stay-on-top is only ever set by a position change.
  SetWindowPos(n.hwnd, (ex & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void Win32Backend::ApplyVisible(Native& n) {
  TControl& c = *n.control;
  if (n.kind != Kind::Form) {
    // Shows the window without activating it, so a control that appears does not take the focus.
    ShowWindow(n.hwnd, c.Visible() ? SW_SHOWNA : SW_HIDE);
    if (n.arrows) ShowWindow(n.arrows, c.Visible() ? SW_SHOWNA : SW_HIDE);
    return;
  }
  if (!c.Visible()) {
    ShowWindow(n.hwnd, SW_HIDE);
    return;
  }
  auto& f = static_cast<TForm&>(c);
  // Centring happens at the first showing only; later the form reappears where it was left. placed
  // is not updated here, so ApplyBounds does not take the centring for a move by the model.
  if (!n.shownOnce && f.Position() != TPosition::poDesigned) {
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    HWND owner = GetWindow(n.hwnd, GW_OWNER);
    // Positions other than poScreenCenter centre on the owner window when it is visible; otherwise
    // the work area is used.
    if (f.Position() != TPosition::poScreenCenter && owner && IsWindowVisible(owner)) GetWindowRect(owner, &area);
    RECT wr{};
    GetWindowRect(n.hwnd, &wr);
    const int x = area.left + ((area.right - area.left) - (wr.right - wr.left)) / 2;
    // Keeps the title bar of a tall form reachable: in a work area from 0 to 1040, a form 1200
    // high would start at -80 and is put at 0. Horizontally there is no such limit.
    const int y = std::max(0L, area.top + ((area.bottom - area.top) - (wr.bottom - wr.top)) / 2);
    SetWindowPos(n.hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  n.shownOnce = true;
  ShowWindow(n.hwnd, SW_SHOW);
}

// The highest position a scroll bar reaches is nMax - nPage + 1, so nMax is raised to make up for
// the page. With Max 100 and PageSize 10, nMax is 109 and the thumb stops at 100; with PageSize 0,
// nMax stays 100.
void Win32Backend::ApplyScrollRange(Native& n) {
  auto& b = static_cast<TScrollBar&>(*n.control);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = b.Min();
  si.nPage = static_cast<UINT>(b.PageSize());
  // The thumb reaches Max with a page as wide as PageSize.
  si.nMax = b.Max() + (b.PageSize() > 0 ? b.PageSize() - 1 : 0);
  si.nPos = b.Position();
  SetScrollInfo(n.hwnd, SB_CTL, &si, TRUE);
}

}  // namespace forms
