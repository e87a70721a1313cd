/*
 * Keeps a scroll bar's range, position and step sizes, and carries out the user's drags and scroll
 * steps on them. Drags and steps run inside Application().Dispatch and end in SetParams, as do the
 * single-value setters, so limits and notifications are handled in one place.
 */
#include "platform/forms/scroll_bar.h"

#include <stdexcept>

#include "platform/forms/application.h"

namespace forms {

TScrollBar::TScrollBar(TComponent* owner) : TControl(owner) {}

// With 0..100 at 80, SetMax(50) arrives here as (80, 0, 50): the position becomes 50, then Range,
// Position and OnChange follow in that order. A throw comes before any field is written.
void TScrollBar::SetParams(int position, int min, int max) {
  if (max < min) throw std::invalid_argument("scroll bar " + Name() + ": Max below Min");
  if (position < min) position = min;
  if (position > max) position = max;
  if (min != min_ || max != max_) {
    min_ = min;
    max_ = max;
    Changed(Prop::Range);
  }
  // A range change that leaves the position alone stops here, without OnChange.
  if (position == position_) return;
  position_ = position;
  Changed(Prop::Position);
  Raise(OnChange, this);
}

void TScrollBar::SetPageSize(int v) {
  if (v < 0) v = 0;
  if (v == pageSize_) return;
  pageSize_ = v;
  Changed(Prop::Range);
}

void TScrollBar::SetSmallChange(int v) {
  if (v == smallChange_) return;
  smallChange_ = v;
  Changed(Prop::Range);
}

void TScrollBar::SetLargeChange(int v) {
  if (v == largeChange_) return;
  largeChange_ = v;
  Changed(Prop::Range);
}

void TScrollBar::SetKind(TScrollBarKind k) {
  if (k == kind_) return;
  kind_ = k;
  Changed(Prop::Style);
}

void DragTo(TScrollBar& b, int position) {
  Application().Dispatch([&] {
    if (!b.AcceptsInput()) return;
    b.SetFocus();
    b.SetPosition(position);
  });
}

// Steps may overshoot, since SetParams clamps: at 95 of 100, a page down of 10 ends at 100.
void Scroll(TScrollBar& b, TScrollCode code) {
  Application().Dispatch([&] {
    if (!b.AcceptsInput()) return;
    b.SetFocus();
    // Position is read after SetFocus, so a change made by the previous control's OnExit counts.
    switch (code) {
      case TScrollCode::scLineUp: b.SetPosition(b.Position() - b.SmallChange()); break;
      case TScrollCode::scLineDown: b.SetPosition(b.Position() + b.SmallChange()); break;
      case TScrollCode::scPageUp: b.SetPosition(b.Position() - b.LargeChange()); break;
      case TScrollCode::scPageDown: b.SetPosition(b.Position() + b.LargeChange()); break;
    }
  });
}

}  // namespace forms
