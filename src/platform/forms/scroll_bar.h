#pragma once
#include "platform/forms/control.h"

namespace forms {

enum class TScrollBarKind : std::uint8_t { sbHorizontal, sbVertical };

// A scroll bar. Position stays within Min..Max; every change of it, from the
// program, by the user, or by a range that no longer holds it, runs OnChange.
class TScrollBar : public TControl {
 public:
  explicit TScrollBar(TComponent* owner);

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetMin(int v) { SetParams(position_, v, max_); }
  void SetMax(int v) { SetParams(position_, min_, v); }
  void SetPosition(int v) { SetParams(v, min_, max_); }
  // Throws std::invalid_argument when max < min.
  void SetParams(int position, int min, int max);

  int PageSize() const { return pageSize_; }
  void SetPageSize(int v);
  int SmallChange() const { return smallChange_; }
  void SetSmallChange(int v);
  int LargeChange() const { return largeChange_; }
  void SetLargeChange(int v);
  TScrollBarKind Kind() const { return kind_; }
  void SetKind(TScrollBarKind k);

  TNotifyEvent OnChange;

 protected:
  bool TakesFocusOnClick() const override { return true; }

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int pageSize_ = 0;
  int smallChange_ = 1;
  int largeChange_ = 1;
  TScrollBarKind kind_ = TScrollBarKind::sbHorizontal;
};

}  // namespace forms
