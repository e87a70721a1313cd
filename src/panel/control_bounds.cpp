/*
 * Places controls row by row from a layout table; a bad name throws midway, leaving the rows
 * before it already applied.
 */
#include "panel/control_bounds.h"

#include <stdexcept>
#include <string>

#include "platform/forms/control.h"

namespace panel {

void ApplyBounds(forms::TComponent& owner, std::span<const ControlBounds> table) {
  for (const ControlBounds& b : table) {
    auto* c = dynamic_cast<forms::TControl*>(owner.FindComponent(b.name));
    if (!c) throw std::logic_error(std::string("layout names no control: ") + b.name);
    c->SetBounds(b.left, b.top, b.width, b.height);
  }
}

}  // namespace panel
