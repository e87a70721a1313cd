/*
 * Formats the version and serial byte as a label: 0x10A and 7 give "KXJ537 V10A S/N 0007".
 */
#include "link/firmware_label.h"

#include <cstdio>

namespace rlink {

std::string FirmwareLabel(std::uint32_t version, std::uint8_t serial) {
  char text[40];
  std::snprintf(text, sizeof text, "KXJ537 V%03X S/N %04u", static_cast<unsigned>(version), static_cast<unsigned>(serial));
  return text;
}

}  // namespace rlink
