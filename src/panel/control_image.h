#pragma once
#include <string>

#include "platform/component_stream.h"
#include "platform/forms/control.h"

// A control as the settings file keeps it: class and component name, then
// Tag, Enabled, the kind's value (Checked, ItemIndex, Caption, Text or
// Value) and Color, in that order, so that the stored colour wins over one
// that a change handler sets when the value is restored.
namespace panel {

// The class name written for the control's kind; empty for a kind that is not kept.
std::string ImageClassName(const forms::TControl& c);

forms::ComponentImage ImageOf(const forms::TControl& c);

// Applies, in stream order, the properties known for the control's kind
// through the control's setters (so handlers run as on a program change).
// Unknown properties and values of the wrong type or out of range are
// skipped; a text longer than an edit's MaxLength is cut; a radio button is
// only ever checked, never unchecked, since checking its sibling does that.
void ApplyImage(const forms::ComponentImage& image, forms::TControl& c);

}  // namespace panel
