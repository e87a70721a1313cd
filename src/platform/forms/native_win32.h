#pragma once
#include <windows.h>

#include <string>

#include "platform/forms/control.h"
#include "platform/forms/events.h"

// Small helpers shared by the files of the Win32 backend.
namespace forms::win32 {

inline RECT BoundsOf(const TControl& c) { return {c.Left(), c.Top(), c.Left() + c.Width(), c.Top() + c.Height()}; }

inline std::wstring WindowText(HWND h) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
  return text;
}

inline TShiftState KeyShift() {
  TShiftState s = TShiftState::None;
  if (GetKeyState(VK_SHIFT) < 0) s = s | TShiftState::Shift;
  if (GetKeyState(VK_CONTROL) < 0) s = s | TShiftState::Ctrl;
  if (GetKeyState(VK_MENU) < 0) s = s | TShiftState::Alt;
  return s;
}

// The modifier and button flags of a mouse message.
inline TShiftState MouseShift(WPARAM keys) {
  TShiftState s = TShiftState::None;
  if (keys & MK_SHIFT) s = s | TShiftState::Shift;
  if (keys & MK_CONTROL) s = s | TShiftState::Ctrl;
  if (GetKeyState(VK_MENU) < 0) s = s | TShiftState::Alt;
  if (keys & MK_LBUTTON) s = s | TShiftState::Left;
  if (keys & MK_RBUTTON) s = s | TShiftState::Right;
  if (keys & MK_MBUTTON) s = s | TShiftState::Middle;
  return s;
}

// Reports the failure being handled to the application; never throws, so
// that nothing unwinds through the platform's code that called us.
void ReportFailure();

}  // namespace forms::win32
