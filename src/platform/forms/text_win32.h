#pragma once
#include <string>
#include <string_view>

// The model's text is UTF-8; the W functions of the platform take UTF-16.
namespace forms::win32 {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);
// The same place in both forms of one text; an offset inside a character
// moves back to its start.
int Utf16Offset(std::string_view utf8, int byteOffset);
int Utf8Offset(std::wstring_view utf16, int unitOffset);

}  // namespace forms::win32
