/*
 * Asks Windows for the user's decimal separator, keeping '.' unless its first character is ASCII.
 */
#include <windows.h>

namespace plat {

char SystemDecimalSeparator() {
  wchar_t sep[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8) > 0 && sep[0] > 0 && sep[0] < 128) {
    return static_cast<char>(sep[0]);
  }
  return '.';
}

}  // namespace plat
