#pragma once
#include <span>

#include "platform/forms/component.h"

namespace forms {

// Where a control sits in its parent: one row of a form's layout table.
struct ControlBounds {
  const char* name;
  int left, top, width, height;
};

// Places the owner's controls by name; a name that is no control of the
// owner throws std::logic_error (a layout table out of step with its form).
void ApplyBounds(TComponent& owner, std::span<const ControlBounds> table);

}  // namespace forms
