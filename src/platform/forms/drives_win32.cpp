#include <windows.h>

#include "platform/forms/file_system.h"

namespace forms {

std::vector<std::string> SystemDrives() {
  std::vector<std::string> roots;
  const DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (mask & (1u << i)) roots.push_back(std::string(1, static_cast<char>('A' + i)) + ":\\");
  }
  return roots;
}

}  // namespace forms
