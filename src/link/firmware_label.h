#pragma once
#include <cstdint>
#include <string>

namespace rlink {

// "KXJ537 V" + version in upper-case hex (at least three digits) + " S/N " +
// the serial byte in decimal, four digits.
std::string FirmwareLabel(std::uint32_t version, std::uint8_t serial);

}  // namespace rlink
