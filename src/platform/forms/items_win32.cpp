/*
 * Fills list-like windows from the model's items and marks the chosen one. ApplyItems empties the
 * window, adds the items again and ends with ApplyItemIndex, since emptying loses the selection
 * too. Directory lists go through FillDirList instead, which sets its own selection. A radio
 * group's items are child buttons, destroyed, made and laid out anew each time.
 */
#include "platform/forms/backend_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <filesystem>

#include "platform/forms/forms.h"
#include "platform/forms/native_win32.h"
#include "platform/forms/text_win32.h"

// The items of combo boxes, radio groups and file lists, and the chosen one.
namespace forms {
namespace {

// A cast across to the control's other base class, which a static_cast from TControl cannot do;
// null for a control that is no TItemList.
const TItemList* ItemsOf(TControl& c) { return dynamic_cast<const TItemList*>(&c); }

}  // namespace

using win32::Wide;

void Win32Backend::ApplyItems(Native& n) {
  const TItemList* list = ItemsOf(*n.control);
  if (!list) return;
  switch (n.kind) {
    case Kind::ComboBox:
    case Kind::DriveComboBox:
      SendMessageW(n.hwnd, CB_RESETCONTENT, 0, 0);
      for (const std::string& item : list->Items()) {
        SendMessageW(n.hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
      }
      break;
    case Kind::FileList:
      SendMessageW(n.hwnd, LB_RESETCONTENT, 0, 0);
      for (const std::string& item : list->Items()) {
        SendMessageW(n.hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
      }
      break;
    case Kind::DirList: FillDirList(n); return;
    case Kind::RadioGroup: {
      // The handles are moved out first, so messages that arrive while the buttons are being
      // destroyed find no dead windows in n.items.
      std::vector<HWND> old = std::move(n.items);
      n.items.clear();
      {
        Quiet t(tearing_);
        for (HWND item : old) DestroyWindow(item);
      }
      // This is not the automatic style: a click leaves the marks alone until ApplyItemIndex sets
      // them from the model.
      const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON;
      for (std::size_t i = 0; i < list->Items().size(); ++i) {
        HWND item = MakeChild(WC_BUTTONW, style, 0, n.hwnd, *n.control, static_cast<int>(i));
        SetWindowTextW(item, Wide(list->Items()[i]).c_str());
        EnableWindow(item, n.control->Enabled());
        n.items.push_back(item);
      }
      LayoutRadioItems(n);
      break;
    }
    default: return;
  }
  ApplyItemIndex(n);
}

void Win32Backend::ApplyItemIndex(Native& n) {
  const TItemList* list = ItemsOf(*n.control);
  if (!list) return;
  const int index = list->ItemIndex();
  switch (n.kind) {
    case Kind::ComboBox:
    // An index of -1 clears the selection, here and in the file list.
    case Kind::DriveComboBox: SendMessageW(n.hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0); break;
    case Kind::FileList: SendMessageW(n.hwnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0); break;
    case Kind::RadioGroup:
      for (std::size_t i = 0; i < n.items.size(); ++i) {
        SendMessageW(n.items[i], BM_SETCHECK, static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      break;
    default: break;
  }
}

// Its buttons share what is below the caption evenly, one column.
void Win32Backend::LayoutRadioItems(Native& n) {
  // This also keeps the divisions by count below from dividing by zero.
  if (n.items.empty()) return;
  TControl& g = *n.control;
  TEXTMETRICW tm{};
  HDC dc = GetDC(n.hwnd);
  HGDIOBJ old = SelectObject(dc, Font(g.Font()));
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(n.hwnd, dc);
  const int count = static_cast<int>(n.items.size());
  const int room = std::max(0, g.Height() - static_cast<int>(tm.tmHeight) - 5);
  const int each = room / count;
  // With a height of 121, a text height of 15 and 3 items, room is 101 and each button gets 33;
  // half of the spare 2 pixels puts top at 17.
  const int top = tm.tmHeight + 1 + (room % count) / 2;
  for (int i = 0; i < count; ++i) {
    MoveWindow(n.items[static_cast<std::size_t>(i)], 8, top + i * each, std::max(0, g.Width() - 16), each, TRUE);
  }
}

// The path down to the directory, one entry a level, then its subdirectories;
// each entry keeps the way to it from the directory, for OpenDirectory.
void Win32Backend::FillDirList(Native& n) {
  namespace fs = std::filesystem;
  auto& d = static_cast<TDirectoryListBox&>(*n.control);
  const auto u8 = [](const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
  };
  const fs::path dir(std::u8string(d.Directory().begin(), d.Directory().end()));
  std::vector<std::string> chain{u8(dir.root_path())};
  for (const fs::path& part : dir.relative_path()) {
    // A path that ends in a separator yields an empty last part, which would otherwise count as a
    // level.
    if (!part.empty()) chain.push_back(u8(part));
  }
  std::vector<std::string> labels;
  // The targets run parallel to the rows, as OnCommand reads them by row number; a label and its
  // target must be added together.
  n.targets.clear();
  const std::size_t depth = chain.size();
  // For C:\a\b the rows are C:\, a and b, indented by 0, 2 and 4 spaces, with the targets ..\..,
  // .. and an empty one. Subdirectories follow, indented by 6.
  for (std::size_t i = 0; i < depth; ++i) {
    labels.push_back(std::string(2 * i, ' ') + chain[i]);
    std::string up;
    for (std::size_t k = i + 1; k < depth; ++k) up += up.empty() ? ".." : "\\..";
    n.targets.push_back(up);
  }
  for (const std::string& name : d.Items()) {
    labels.push_back(std::string(2 * depth, ' ') + name);
    n.targets.push_back(name);
  }
  SendMessageW(n.hwnd, LB_RESETCONTENT, 0, 0);
  for (const std::string& label : labels) SendMessageW(n.hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(label).c_str()));
  // The chain starts with the root entry, so depth is at least 1 and this row is the directory
  // itself.
  SendMessageW(n.hwnd, LB_SETCURSEL, depth - 1, 0);
}


}  // namespace forms
