#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace panel {

// Longest address text the window takes (E_IP's limit).
inline constexpr std::size_t kAddressTextMax = 15;

// Exactly four decimal numbers 0..255 separated by dots, blanks around the
// text ignored, leading zeros read as decimal; 0.0.0.0, 255.255.255.255 and
// a text longer than kAddressTextMax give none.
std::optional<std::array<std::uint8_t, 4>> ParseReceiverAddress(std::string_view text);

}  // namespace panel
