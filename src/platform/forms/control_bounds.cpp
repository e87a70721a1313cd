#include "platform/forms/control_bounds.h"

#include <stdexcept>
#include <string>

#include "platform/forms/control.h"

namespace forms {

void ApplyBounds(TComponent& owner, std::span<const ControlBounds> table) {
  for (const ControlBounds& b : table) {
    auto* c = dynamic_cast<TControl*>(owner.FindComponent(b.name));
    if (!c) throw std::logic_error(std::string("layout names no control: ") + b.name);
    c->SetBounds(b.left, b.top, b.width, b.height);
  }
}

}  // namespace forms
