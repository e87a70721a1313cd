/*
 * Turns the notifications of standard child windows into user actions on the model. The handlers
 * find the control through PartOf and Find, ignore messages while echo_ is set, and pass what the
 * user did to functions such as Click, SelectItem or Scroll. Resync then writes the model's state
 * back under echo_, so a choice the model refused is undone on screen and the write is not taken
 * for another user action.
 */
#include "platform/forms/backend_win32.h"

#include <commctrl.h>

#include "platform/forms/forms.h"
#include "platform/forms/native_win32.h"
#include "platform/forms/text_win32.h"

// Notifications of standard controls into the functions of user_input.h, as
// in the tests; the model decides, and the window then shows what it decided.
namespace forms {

using win32::WindowText;

void Win32Backend::OnCommand(HWND child, UINT code) {
  const Part* part = PartOf(child);
  if (!part || echo_) return;
  TControl& c = *part->control;
  const int index = part->index;
  const Native* found = Find(&c);
  if (!found) return;
  const Native& n = *found;
  switch (n.kind) {
    case Kind::Button:
    case Kind::CheckBox:
    case Kind::RadioButton:
      if (code != BN_CLICKED) return;
      Click(c);
      Resync(child, Prop::Checked);
      return;
    case Kind::RadioGroup:
      // The index is the button's place among the items, given to it when ApplyItems made it.
      if (code != BN_CLICKED || index < 0) return;
      SelectItem(static_cast<TRadioGroup&>(c), index);
      Resync(child, Prop::ItemIndex);
      return;
    case Kind::Edit:
    case Kind::SpinEdit: {
      if (code != EN_CHANGE) return;
      const std::wstring text = WindowText(child);
      DWORD caret = 0;
      // The end of the selection serves as the caret. It counts UTF-16 units, so it is converted
      // together with the text before the model gets either.
      SendMessageW(child, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
      EditByUser(static_cast<TEdit&>(c), win32::Utf8(text), win32::Utf8Offset(text, static_cast<int>(caret)));
      Resync(child, Prop::Text);
      return;
    }
    case Kind::ComboBox:
    case Kind::DriveComboBox: {
      if (code != CBN_SELCHANGE) return;
      const int i = static_cast<int>(SendMessageW(child, CB_GETCURSEL, 0, 0));
      if (n.kind == Kind::ComboBox) {
        SelectItem(static_cast<TComboBox&>(c), i);
      } else {
        auto& d = static_cast<TDriveComboBox&>(c);
        // CB_GETCURSEL gives -1 when nothing is selected, so the range is checked before the item
        // is read.
        if (i >= 0 && i < static_cast<int>(d.Items().size())) ChooseDrive(d, d.Items()[static_cast<std::size_t>(i)]);
      }
      Resync(child, Prop::ItemIndex);
      return;
    }
    case Kind::FileList: {
      if (code != LBN_SELCHANGE) return;
      auto& f = static_cast<TFileListBox&>(c);
      const int i = static_cast<int>(SendMessageW(child, LB_GETCURSEL, 0, 0));
      if (i >= 0 && i < static_cast<int>(f.Items().size())) ChooseFile(f, f.Items()[static_cast<std::size_t>(i)]);
      Resync(child, Prop::ItemIndex);
      return;
    }
    case Kind::DirList: {
      if (code != LBN_DBLCLK) return;
      const int i = static_cast<int>(SendMessageW(child, LB_GETCURSEL, 0, 0));
      // An empty target stands for the current directory itself, so a double click on that row
      // opens nothing.
      if (i < 0 || i >= static_cast<int>(n.targets.size()) || n.targets[static_cast<std::size_t>(i)].empty()) return;
      // The target is passed as a copy, because opening a directory can refill n.targets while the
      // call still uses the string.
      OpenDirectory(static_cast<TDirectoryListBox&>(c), std::string(n.targets[static_cast<std::size_t>(i)]));
      Resync(child, Prop::Directory);
      return;
    }
    default: return;
  }
}

LRESULT Win32Backend::OnNotify(const NMHDR& nm) {
  const Part* part = PartOf(nm.hwndFrom);
  if (!part || echo_ || nm.code != UDN_DELTAPOS) return 0;
  const auto& ud = reinterpret_cast<const NMUPDOWN&>(nm);
  const SpinDirection d = ud.iDelta > 0 ? SpinDirection::Up : SpinDirection::Down;
  TControl& c = *part->control;
  const Native* n = Find(&c);
  // A window whose control is not found gets a kind without arrows, so neither call below runs.
  const Kind k = n ? n->kind : Kind::Panel;
  if (k == Kind::SpinButton) Spin(static_cast<TSpinButton&>(c), d);
  if (k == Kind::SpinEdit) Spin(static_cast<TSpinEdit&>(c), d);
  return 1;  // the arrows keep their own position
}

void Win32Backend::OnScroll(HWND bar, UINT code) {
  const Part* part = PartOf(bar);
  const Native* n = part ? Find(part->control) : nullptr;
  if (!n || echo_ || n->kind != Kind::ScrollBar) return;
  auto& b = static_cast<TScrollBar&>(*part->control);
  switch (code) {
    case SB_LINEUP: Scroll(b, TScrollCode::scLineUp); break;
    case SB_LINEDOWN: Scroll(b, TScrollCode::scLineDown); break;
    case SB_PAGEUP: Scroll(b, TScrollCode::scPageUp); break;
    case SB_PAGEDOWN: Scroll(b, TScrollCode::scPageDown); break;
    case SB_TOP: DragTo(b, b.Min()); break;
    case SB_BOTTOM: DragTo(b, b.Max()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The scroll message carries only 16 bits of position, so the full 32-bit one is asked from
      // the bar.
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(bar, SB_CTL, &si);
      DragTo(b, si.nTrackPos);
      break;
    }
    default: return;
  }
  Resync(bar, Prop::Position);
}

// Starts from the window handle and looks the control up again, since the handler that ran before
// may have destroyed it.
void Win32Backend::Resync(HWND h, Prop p) {
  const Part* part = PartOf(h);
  if (!part) return;
  Native* n = Find(part->control);
  if (!n) return;
  Quiet q(echo_);
  Apply(*n, p);
  // Setting the text of an edit window moves its caret to the start, so the selection has to be
  // applied after it.
  if (p == Prop::Text) Apply(*n, Prop::Selection);
}

}  // namespace forms
