/*
 * Turns the address typed into E_IP into one queued register write. B_SetClick parses the text
 * first; a refused text becomes "Error!" and nothing is queued, while a failure in queuing is only
 * traced.
 */
#include "panel/receiver_address.h"

#include "common/command_queue.h"
#include "panel/control_window.h"
#include "platform/trace.h"

// The receiver's new LAN address.
namespace panel {

std::optional<std::array<std::uint8_t, 4>> ParseReceiverAddress(std::string_view text) {
  // Measured before trimming, so surrounding blanks count towards the 15 characters.
  if (text.size() > kAddressTextMax) return std::nullopt;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::array<std::uint8_t, 4> octets{};
  std::size_t i = 0;
  for (std::size_t k = 0; k < octets.size(); ++k) {
    if (k > 0) {
      if (i >= text.size() || text[i] != '.') return std::nullopt;
      ++i;
    }
    int v = 0;
    const std::size_t first = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      v = v * 10 + (text[i] - '0');
      // Checked at each digit, so v stays at 2559 or less and cannot overflow however many digits
      // follow.
      if (v > 255) return std::nullopt;
      ++i;
    }
    if (i == first) return std::nullopt;
    octets[k] = static_cast<std::uint8_t>(v);
  }
  // Refuses anything after the fourth number, such as a fifth part.
  if (i != text.size()) return std::nullopt;
  const bool none = octets == std::array<std::uint8_t, 4>{0, 0, 0, 0};
  const bool broadcast = octets == std::array<std::uint8_t, 4>{255, 255, 255, 255};
  if (none || broadcast) return std::nullopt;
  return octets;
}

void TF_ZEL1::B_SetClick(forms::TComponent*) {
  const auto octets = ParseReceiverAddress(E_IP->Text());
  if (!octets) {
    E_IP->SetText("Error!");
    return;
  }
  try {
    const auto& o = *octets;
    // The first number goes into the lowest byte: 1, 2, 3, 4 become 0x04030201.
    common::PostCommand(common::MakeSetRegister32(
        common::RegIPAddress, o[0] | static_cast<std::uint32_t>(o[1]) << 8 | static_cast<std::uint32_t>(o[2]) << 16 |
                                  static_cast<std::uint32_t>(o[3]) << 24));
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
}

}  // namespace panel
