#pragma once
#include <cstdint>
#include <functional>
#include <utility>

// Event types of the form layer. A form wires its handlers by name:
//   B_Conn->OnClick = [this](auto* s) { B_ConnClick(s); };
namespace forms {

class TComponent;

struct TPoint {
  int x = 0;
  int y = 0;
  bool operator==(const TPoint&) const = default;
};

// Modifier keys and mouse buttons held during an input event.
enum class TShiftState : std::uint8_t {
  None = 0,
  Shift = 1,
  Alt = 2,
  Ctrl = 4,
  Left = 8,
  Right = 16,
  Middle = 32,
  Touch = 64,
};
constexpr TShiftState operator|(TShiftState a, TShiftState b) {
  return static_cast<TShiftState>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool Has(TShiftState set, TShiftState s) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(s)) != 0;
}

// Virtual key codes used by the windows.
inline constexpr std::uint16_t vkBack = 8;
inline constexpr std::uint16_t vkReturn = 13;
inline constexpr std::uint16_t vkEscape = 27;

using TNotifyEvent = std::function<void(TComponent* sender)>;
// The handler may change or clear the key.
using TKeyEvent = std::function<void(TComponent* sender, std::uint16_t& key, TShiftState shift)>;
using TMouseMoveEvent = std::function<void(TComponent* sender, TShiftState shift, int x, int y)>;
using TMouseWheelUpDownEvent =
    std::function<void(TComponent* sender, TShiftState shift, TPoint mousePos, bool& handled)>;

// Runs a handler when one is assigned.
template <typename Handler, typename... Args>
void Fire(const Handler& handler, Args&&... args) {
  if (handler) handler(std::forward<Args>(args)...);
}

}  // namespace forms
