/*
 * Converts text between UTF-8 and UTF-16 and maps caret offsets from one form to the other. An
 * offset is mapped by converting the text before it and taking the length of the result.
 */
#include "platform/forms/text_win32.h"

#include <windows.h>

#include <algorithm>

namespace forms::win32 {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  // The first call only measures. The length is passed explicitly, so the input needs no
  // terminator and n counts none.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Utf8(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Out-of-range offsets are clamped. In "é" (C3 A9), offset 1 hits a continuation byte and steps
// back to 0.
int Utf16Offset(std::string_view utf8, int byteOffset) {
  auto at = static_cast<std::size_t>(std::clamp(byteOffset, 0, static_cast<int>(utf8.size())));
  while (at > 0 && at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) --at;
  return static_cast<int>(Wide(utf8.substr(0, at)).size());
}

// For "a" plus an emoji outside the BMP, offset 3 gives 5 bytes, while offset 2 falls inside the
// pair and gives 1.
int Utf8Offset(std::wstring_view utf16, int unitOffset) {
  auto at = static_cast<std::size_t>(std::clamp(unitOffset, 0, static_cast<int>(utf16.size())));
  // Not between the halves of a surrogate pair.
  if (at > 0 && at < utf16.size() && utf16[at] >= 0xDC00 && utf16[at] <= 0xDFFF) --at;
  return static_cast<int>(Utf8(utf16.substr(0, at)).size());
}

}  // namespace forms::win32
