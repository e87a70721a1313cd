#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/forms/events.h"

// What a user does to the controls. The headless test driver and the native
// backend both come in here, so a handler runs as the real control runs it.
// Each action is dispatched like a message: a failing handler is reported to
// the application, not passed to the caller. A control that does not accept
// input (disabled, hidden, or behind another form's modal loop) ignores it.
namespace forms {

class TControl;
class TEdit;
class TSpinEdit;
class TSpinButton;
class TComboBox;
class TRadioGroup;
class TScrollBar;
class TDriveComboBox;
class TDirectoryListBox;
class TFileListBox;
class TForm;

// Focus-taking controls (buttons, boxes, edits, lists, bars) take the focus
// first, which runs the OnExit of the control that had it.
void Click(TControl& c);
// A click, then OnDblClick.
void DoubleClick(TControl& c);
void KeyUp(TControl& c, std::uint16_t key, TShiftState shift = TShiftState::None);
void MouseMove(TControl& c, TShiftState shift, int x, int y);
// Offered to the control, then to its parents until one handles it;
// delta > 0 is a wheel up.
void MouseWheel(TControl& c, int delta, TShiftState shift = TShiftState::None, TPoint pos = {});
// The user moves the focus into the control (tab or click).
void FocusControl(TControl& c);
// The user moves the focus away from the control, when it has it.
void Leave(TControl& c);

// The edit's text after a user's edit, as the native control reports it, with
// the caret (-1: at the end): Modified is set and OnChange runs when the text differs.
void EditByUser(TEdit& e, std::string text, int caret = -1);
// Headless: types characters at the caret as the native edit would accept
// them (not when ReadOnly; digits only when NumbersOnly; up to MaxLength);
// '\b' deletes backwards. Each accepted key is one edit.
void TypeText(TEdit& e, std::string_view keys);
void SelectAllText(TEdit& e);

enum class SpinDirection : std::uint8_t { Up, Down };
void Spin(TSpinButton& b, SpinDirection d);
void Spin(TSpinEdit& e, SpinDirection d);

void SelectItem(TComboBox& c, int index);
void SelectItem(TRadioGroup& g, int index);

// The thumb dropped at a position; OnChange runs when it moved.
void DragTo(TScrollBar& b, int position);
enum class TScrollCode : std::uint8_t { scLineUp, scLineDown, scPageUp, scPageDown };
void Scroll(TScrollBar& b, TScrollCode code);

void ChooseDrive(TDriveComboBox& d, const std::string& drive);
void OpenDirectory(TDirectoryListBox& d, const std::string& directory);
// Selects the listed file of that name.
void ChooseFile(TFileListBox& f, const std::string& name);

// The close box of the title bar.
void CloseByUser(TForm& f);

}  // namespace forms
