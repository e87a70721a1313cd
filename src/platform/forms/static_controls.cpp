/*
 * Setters that store a value and report it through Changed only when it differs, so repeating a
 * setting causes no further notification.
 */
#include "platform/forms/static_controls.h"

#include <algorithm>

namespace forms {

void TLabel::SetAlignment(TAlignment a) {
  if (a == alignment_) return;
  alignment_ = a;
  Changed(Prop::Alignment);
}

template <typename T>
void TShape::Assign(T& field, T v) {
  if (v == field) return;
  field = v;
  Changed(Prop::Style);
}

void TShape::SetShape(TShapeType s) { Assign(shape_, s); }
void TShape::SetBrushColor(TColor c) { Assign(brushColor_, c); }
void TShape::SetBrushStyle(TBrushStyle s) { Assign(brushStyle_, s); }
void TShape::SetPenColor(TColor c) { Assign(penColor_, c); }
void TShape::SetPenStyle(TPenStyle s) { Assign(penStyle_, s); }

// A limit that crosses the other pushes it along: with 0..100, SetMin(120) gives 120..120 and the
// position follows to 120.
void TProgressBar::SetMin(int v) { Apply(v, std::max(v, max_), position_); }
void TProgressBar::SetMax(int v) { Apply(std::min(v, min_), v, position_); }
void TProgressBar::SetPosition(int v) { Apply(min_, max_, v); }

// Callers pass min <= max, which std::clamp requires. All three fields are stored before the first
// Changed call.
void TProgressBar::Apply(int min, int max, int position) {
  position = std::clamp(position, min, max);
  const bool ranged = min != min_ || max != max_;
  const bool moved = position != position_;
  min_ = min;
  max_ = max;
  position_ = position;
  if (ranged) Changed(Prop::Range);
  if (moved) Changed(Prop::Position);
}

}  // namespace forms
