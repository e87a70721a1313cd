/*
 * Turns a control of the model into the native windows that show it. KindOf sorts the control by
 * class, and Build uses that kind to fill one Native entry in natives_, creating a form's window
 * itself and others through MakeChild. Each window made is also entered in parts_, which leads
 * from a handle back to its control and to the part it plays. ApplyAll runs last, once the handles
 * exist. If a step of making the windows fails, Build takes the entry back out and passes the
 * exception on.
 */
#include "platform/forms/backend_win32.h"

#include <commctrl.h>

#include <stdexcept>

#include "platform/forms/forms.h"
#include "platform/forms/native_win32.h"
#include "platform/forms/text_win32.h"

// Making the windows of a control, one kind at a time.
namespace forms {

using win32::BoundsOf;
using win32::Wide;

// Tries the classes in turn and returns at the first match, so a derived class has to be tested
// before its base. A control of none of these classes gives nullopt.
std::optional<Win32Backend::Kind> Win32Backend::KindOf(TControl& c) {
  TControl* p = &c;
  if (dynamic_cast<TForm*>(p)) return Kind::Form;
  if (dynamic_cast<TPanel*>(p)) return Kind::Panel;
  if (dynamic_cast<TGroupBox*>(p)) return Kind::GroupBox;
  if (dynamic_cast<TScrollBox*>(p)) return Kind::ScrollBox;
  if (dynamic_cast<TRadioGroup*>(p)) return Kind::RadioGroup;
  if (dynamic_cast<TLabel*>(p)) return Kind::Label;
  if (dynamic_cast<TShape*>(p)) return Kind::Shape;
  if (dynamic_cast<TSpeedButton*>(p)) return Kind::SpeedButton;
  if (dynamic_cast<TButton*>(p)) return Kind::Button;
  if (dynamic_cast<TCheckBox*>(p)) return Kind::CheckBox;
  if (dynamic_cast<TRadioButton*>(p)) return Kind::RadioButton;
  if (dynamic_cast<TSpinButton*>(p)) return Kind::SpinButton;
  // A TSpinEdit is also a TEdit, as the cast in Build relies on. Tested after TEdit it would come
  // out as a plain Edit and get no arrows.
  if (dynamic_cast<TSpinEdit*>(p)) return Kind::SpinEdit;
  if (dynamic_cast<TEdit*>(p)) return Kind::Edit;
  if (dynamic_cast<TComboBox*>(p)) return Kind::ComboBox;
  if (dynamic_cast<TDriveComboBox*>(p)) return Kind::DriveComboBox;
  if (dynamic_cast<TFileListBox*>(p)) return Kind::FileList;
  if (dynamic_cast<TDirectoryListBox*>(p)) return Kind::DirList;
  if (dynamic_cast<TScrollBar*>(p)) return Kind::ScrollBar;
  if (dynamic_cast<TProgressBar*>(p)) return Kind::ProgressBar;
  return std::nullopt;
}

// Works out the window style and the extended style together, since some borders need a bit in
// each. For example, bsSizeable with only biSystemMenu and biMinimize gives a caption, a thick
// frame, a system menu and a minimize box, with no extended bits unless the form stays on top.
std::pair<DWORD, DWORD> Win32Backend::FormStyles(const TForm& f) {
  DWORD style = 0;
  DWORD ex = 0;
  const TFormBorderStyle border = f.BorderStyle();
  switch (border) {
    case TFormBorderStyle::bsNone: style = WS_POPUP; break;
    case TFormBorderStyle::bsSingle: style = WS_OVERLAPPED | WS_CAPTION; break;
    case TFormBorderStyle::bsSizeable: style = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME; break;
    case TFormBorderStyle::bsDialog:
      style = WS_POPUP | WS_CAPTION;
      ex = WS_EX_DLGMODALFRAME;
      break;
    case TFormBorderStyle::bsToolWindow:
      style = WS_POPUP | WS_CAPTION;
      ex = WS_EX_TOOLWINDOW;
      break;
  }
  // The system menu sits in the caption, so a form without a border gets none, whatever its icons
  // say. The minimize and maximize boxes are kept to the two overlapped borders.
  if (border != TFormBorderStyle::bsNone && (f.BorderIcons() & biSystemMenu)) style |= WS_SYSMENU;
  if (border == TFormBorderStyle::bsSingle || border == TFormBorderStyle::bsSizeable) {
    if (f.BorderIcons() & biMinimize) style |= WS_MINIMIZEBOX;
    if (f.BorderIcons() & biMaximize) style |= WS_MAXIMIZEBOX;
  }
  if (f.FormStyle() == TFormStyle::fsStayOnTop) ex |= WS_EX_TOPMOST;
  return {style, ex};
}

// Creates one child window for part `index` of the control, with no text and zero size. Each call
// takes a new child id, which Windows expects in the menu argument when the style has WS_CHILD.
// Throws when Windows refuses the window, so the handle returned is never null.
HWND Win32Backend::MakeChild(const wchar_t* cls, DWORD style, DWORD exStyle, HWND parent, TControl& c, int index) {
  HWND h = CreateWindowExW(exStyle, cls, L"", style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextChildId_++)), instance_, this);
  if (!h) throw std::runtime_error("cannot create the window of " + c.Name());
  // Entered before the subclass and the font message, so that messages from here on can be traced
  // to the control. Those sent during CreateWindowExW itself arrive before the entry exists.
  parts_[h] = Part{&c, index};
  // This compares addresses, not text, so callers must pass kBoxClass itself. Windows of the other
  // classes have their own procedure, and ControlProc is put in front of it.
  if (cls != kBoxClass) SetWindowSubclass(h, &Win32Backend::ControlProc, 0, reinterpret_cast<DWORD_PTR>(this));
  SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(Font(c.Font())), FALSE);
  return h;
}

// `kind` must be the one that fits the class of `c`, because the casts below are unchecked. An
// entry already held for the control is reset to a blank one first.
void Win32Backend::Build(TControl& c, Kind kind, HWND parent) {
  Native& n = natives_[&c];
  n = Native{};
  n.control = &c;
  n.kind = kind;
  // Lives until Build ends, so it spans creation, the spin set-up, ApplyAll and the cleanup after
  // a failure.
  Quiet q(echo_);
  // A graphic control has no window of its own: it records the parent's window as its host and is
  // done.
  if (IsGraphic(kind)) {
    n.host = parent;
    ApplyAll(n);
    return;
  }
  const DWORD child = WS_CHILD | WS_CLIPSIBLINGS | (c.Visible() ? WS_VISIBLE : 0);
  try {
    switch (kind) {
      case Kind::Form: {
        auto& f = static_cast<TForm&>(c);
        const auto [style, ex] = FormStyles(f);
        HWND owner = nullptr;
        // Only an owner that is itself a form with an entry supplies a window here. Windows keeps
        // an owned window above its owner; with a null owner the form stands alone.
        if (const Native* o = Find(dynamic_cast<TForm*>(c.Owner()))) owner = o->hwnd;
        // WS_VISIBLE is not among the styles, so the form starts hidden even when its Visible is
        // set.
        n.hwnd = CreateWindowExW(ex, kFormClass, Wide(c.Text()).c_str(), style | WS_CLIPCHILDREN, c.Left(), c.Top(),
                                 c.Width(), c.Height(), owner, nullptr, instance_, this);
        if (!n.hwnd) throw std::runtime_error("cannot create the window of " + c.Name());
        // Forms do not go through MakeChild, so they enter themselves in parts_.
        parts_[n.hwnd] = Part{&c, kMain};
        n.placed = BoundsOf(c);
        // The inner border comes with the frame, which was measured before we knew the window.
        if (f.BorderWidth() > 0) {
          // SWP_FRAMECHANGED makes Windows measure the frame again; the other flags leave
          // position, size, stacking and activation alone.
          SetWindowPos(n.hwnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
        break;
      }
      case Kind::Panel:
      case Kind::GroupBox:
      case Kind::RadioGroup: n.hwnd = MakeChild(kBoxClass, child | WS_CLIPCHILDREN, 0, parent, c, kMain); break;
      case Kind::ScrollBox:
        n.hwnd = MakeChild(kBoxClass, child | WS_CLIPCHILDREN, WS_EX_CLIENTEDGE, parent, c, kMain);
        break;
      case Kind::Button: n.hwnd = MakeChild(WC_BUTTONW, child | WS_TABSTOP | BS_PUSHBUTTON, 0, parent, c, kMain); break;
      // Not the automatic kinds: a click asks the model, which sets the state.
      case Kind::CheckBox: n.hwnd = MakeChild(WC_BUTTONW, child | WS_TABSTOP | BS_CHECKBOX, 0, parent, c, kMain); break;
      case Kind::RadioButton:
        n.hwnd = MakeChild(WC_BUTTONW, child | WS_TABSTOP | BS_RADIOBUTTON, 0, parent, c, kMain);
        break;
      case Kind::SpinButton: n.hwnd = MakeChild(UPDOWN_CLASSW, child, 0, parent, c, kMain); break;
      case Kind::Edit:
      case Kind::SpinEdit: {
        const TAlignment a = static_cast<TEdit&>(c).Alignment();
        const DWORD align = a == TAlignment::taCenter ? ES_CENTER : a == TAlignment::taRightJustify ? ES_RIGHT : ES_LEFT;
        n.hwnd = MakeChild(WC_EDITW, child | WS_TABSTOP | ES_AUTOHSCROLL | align, WS_EX_CLIENTEDGE, parent, c, kMain);
        // Arrows without a buddy: the model moves the value.
        if (kind == Kind::SpinEdit) n.arrows = MakeChild(UPDOWN_CLASSW, child, 0, parent, c, kArrows);
        break;
      }
      case Kind::ComboBox:
      case Kind::DriveComboBox:
        n.hwnd = MakeChild(WC_COMBOBOXW, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, parent, c, kMain);
        break;
      case Kind::FileList:
      case Kind::DirList:
        // LBS_NOTIFY makes the list tell its parent about selections and double clicks.
        // LBS_NOINTEGRALHEIGHT keeps the exact height given instead of cutting it to whole rows.
        n.hwnd = MakeChild(WC_LISTBOXW, child | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                           WS_EX_CLIENTEDGE, parent, c, kMain);
        break;
      case Kind::ScrollBar: {
        const bool vertical = static_cast<TScrollBar&>(c).Kind() == TScrollBarKind::sbVertical;
        n.hwnd = MakeChild(WC_SCROLLBARW, child | WS_TABSTOP | (vertical ? SBS_VERT : SBS_HORZ), 0, parent, c, kMain);
        break;
      }
      case Kind::ProgressBar: n.hwnd = MakeChild(PROGRESS_CLASSW, child, 0, parent, c, kMain); break;
      default: break;
    }
    // Picks whichever up-down window this control has: the main one of a SpinButton, or the arrows
    // of a SpinEdit. From 50, a step up asks for 51 and a step down for 49.
    for (HWND spin : {n.kind == Kind::SpinButton ? n.hwnd : nullptr, n.arrows}) {
      if (!spin) continue;
      // A position away from both ends, so that either arrow reports a step.
      SendMessageW(spin, UDM_SETRANGE32, 0, 100);
      SendMessageW(spin, UDM_SETPOS32, 0, 50);
    }
    ApplyAll(n);
  } catch (...) {
    // The entry is moved out first because erasing it ends the life of `n`. Discard then gets
    // whatever was made so far, such as the edit window of a SpinEdit whose arrows failed.
    Native failed = std::move(n);
    natives_.erase(&c);
    Discard(failed);
    throw;
  }
}

}  // namespace forms
