/*
 * Declares a text label, a drawn shape and a progress bar as state holders on top of TControl.
 * Reading is a plain field access, while writing goes through setters that notify only on a real
 * change. Shape setters share one template helper, and progress setters share one function that
 * keeps the range and position consistent.
 */
#pragma once
#include "platform/forms/control.h"

// Controls that show something and take no focus.
namespace forms {

class TLabel : public TControl {
 public:
  using TControl::TControl;
  // No native window of its own, unlike the progress bar, which leaves the TControl answer in
  // place.
  bool IsWindowed() const override { return false; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);

 private:
  TAlignment alignment_ = TAlignment::taLeftJustify;
};

enum class TShapeType : std::uint8_t { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
enum class TBrushStyle : std::uint8_t { bsSolid, bsClear };
enum class TPenStyle : std::uint8_t { psSolid, psDot, psClear };

// A drawn figure with a fill (brush) and an outline (pen). A disabled shape
// lets the mouse pass through.
class TShape : public TControl {
 public:
  using TControl::TControl;
  bool IsWindowed() const override { return false; }

  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType s);
  TColor BrushColor() const { return brushColor_; }
  void SetBrushColor(TColor c);
  TBrushStyle BrushStyle() const { return brushStyle_; }
  void SetBrushStyle(TBrushStyle s);
  TColor PenColor() const { return penColor_; }
  void SetPenColor(TColor c);
  TPenStyle PenStyle() const { return penStyle_; }
  void SetPenStyle(TPenStyle s);

 private:
  // Defined in static_controls.cpp, so it can be instantiated only there; being private, it has no
  // callers elsewhere.
  template <typename T>
  void Assign(T& field, T v);

  TShapeType shape_ = TShapeType::stRectangle;
  TColor brushColor_ = clWhite;
  TBrushStyle brushStyle_ = TBrushStyle::bsSolid;
  TColor penColor_ = clBlack;
  TPenStyle penStyle_ = TPenStyle::psSolid;
};

// Position stays within Min..Max.
class TProgressBar : public TControl {
 public:
  using TControl::TControl;
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetMin(int v);
  void SetMax(int v);
  void SetPosition(int v);

 private:
  // Takes the complete new state, so a changed limit and the position it forces are stored
  // together.
  void Apply(int min, int max, int position);

  // These defaults must satisfy min <= position <= max, because nothing clamps them before the
  // first setter call.
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
};

}  // namespace forms
