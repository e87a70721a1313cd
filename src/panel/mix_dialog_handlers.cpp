#include <algorithm>
#include <cmath>

#include "panel/control_window.h"
#include "panel/mix_dialog.h"
#include "panel/mix_weight.h"
#include "panel/windows.h"
#include "platform/number_text.h"

// The dot and the two values of "Mix Channel 2": 10 pixels per dB across
// (0 dB at x = 240), 1 pixel per degree down (0 degrees at y = 200), with
// the dot's centre 3 pixels from its left and top.
namespace panel {

using namespace forms;

namespace {

constexpr int kHalf = 3;
constexpr double kMinMagnitude = kMixMagnitudeMin;
constexpr double kMaxMagnitude = kMixMagnitudeMax;
constexpr double kMaxPhase = kMixPhaseLimit;
// Beyond this the phase has two places on the plane, one in each half.
constexpr double kTwoPlaces = 159.8;

double MagnitudeStep(const TRadioGroup& res) {
  switch (res.ItemIndex()) {
    case 2: return 0.001;
    case 1: return 0.01;
    default: return 0.1;
  }
}

double PhaseStep(const TRadioGroup& res) { return res.ItemIndex() == 1 ? 0.01 : 0.1; }

// A value the dialog can place: within its range, NaN at the low end.
double Bounded(double v, double low, double high) { return std::isnan(v) ? low : std::clamp(v, low, high); }

void SendMix() {
  if (F_ZEL1) F_ZEL1->SendMixCommand();
}

}  // namespace

void TF_Coord::PlaceDotLeft(int left) {
  left = std::clamp(left, -kHalf, S_Coord->Width() - 4);
  S_Dot->SetLeft(left);
  S_Circle->SetLeft(left - 20);
}

void TF_Coord::PlaceDotTop(int top) {
  top = std::clamp(top, -kHalf, S_Coord->Height() - 4);
  S_Dot->SetTop(top);
  S_Circle->SetTop(top - 20);
}

void TF_Coord::S_CoordMouseMove(TComponent*, TShiftState shift, int x, int y) {
  if (!Has(shift, TShiftState::Left) && !Has(shift, TShiftState::Touch)) return;
  PlaceDotLeft(x - kHalf);
  PlaceDotTop(y - kHalf);
  UpdateMixValues();
}

void TF_Coord::UpdateMixValues() {
  int d = S_Dot->Top() + kHalf - S_Coord->Height() / 2;
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  E_Phase->SetText(plat::FloatToStrF(-d, 2));
  const double db = (S_Dot->Left() + kHalf) / 10.0 - 24.0;
  E_Mag->SetText(plat::FloatToStrF(std::pow(10.0, db / 20.0), 3));
  SendMix();
}

void TF_Coord::SB_MagDownClick(TComponent*) {
  double m = plat::StrToFloat(E_Mag->Text()) - MagnitudeStep(*RG_MagRes);
  if (m < kMinMagnitude) m = kMinMagnitude;
  E_Mag->SetText(plat::FloatToStrF(m, 3));
  SendMix();
}

void TF_Coord::SB_MagUpClick(TComponent*) {
  double m = plat::StrToFloat(E_Mag->Text()) + MagnitudeStep(*RG_MagRes);
  if (m > kMaxMagnitude) m = kMaxMagnitude;
  E_Mag->SetText(plat::FloatToStrF(m, 3));
  SendMix();
}

void TF_Coord::SB_PhaseDownClick(TComponent*) {
  double p = plat::StrToFloat(E_Phase->Text()) - PhaseStep(*RG_PhaseRes);
  if (p < -kMaxPhase) p += 360.0;
  E_Phase->SetText(plat::FloatToStrF(p, 2));
  SendMix();
}

void TF_Coord::SB_PhaseUpClick(TComponent*) {
  double p = plat::StrToFloat(E_Phase->Text()) + PhaseStep(*RG_PhaseRes);
  if (p > kMaxPhase) p -= 360.0;
  E_Phase->SetText(plat::FloatToStrF(p, 2));
  SendMix();
}

// A text that is no number leaves the dot; one the plane cannot show (from
// the settings file: 0, negative, infinite) puts it on the plane's edge.
void TF_Coord::E_MagChange(TComponent*) {
  double m = 0;
  if (!plat::TryStrToFloat(E_Mag->Text(), m)) return;
  m = Bounded(m, kMinMagnitude, kMaxMagnitude);
  PlaceDotLeft(static_cast<int>(200.0 * std::log10(m) + 240.0 - kHalf));
}

void TF_Coord::E_PhaseChange(TComponent*) {
  double p = 0;
  if (!plat::TryStrToFloat(E_Phase->Text(), p)) return;
  p = Bounded(p, -kMaxPhase, kMaxPhase);
  const int h = S_Coord->Height();
  double y = 0;
  if (p < -kTwoPlaces && S_Dot->Top() < h / 2) {
    y = -160.0 - p;  // the strip above +180 degrees
  } else if (p > kTwoPlaces && S_Dot->Top() > h / 2) {
    y = h + 160.0 - p;  // the strip below -180 degrees
  } else {
    y = h / 2 - p;
  }
  PlaceDotTop(static_cast<int>(y - kHalf));
}

void TF_Coord::ScrollBox1MouseWheelDown(TComponent*, TShiftState, TPoint, bool& handled) {
  SB_MagDownClick(SB_Mag);
  handled = true;
}

void TF_Coord::ScrollBox1MouseWheelUp(TComponent*, TShiftState, TPoint, bool& handled) {
  SB_MagUpClick(SB_Mag);
  handled = true;
}

void TF_Coord::ScrollBox2MouseWheelDown(TComponent*, TShiftState, TPoint, bool& handled) {
  SB_PhaseDownClick(SB_Phase);
  handled = true;
}

void TF_Coord::ScrollBox2MouseWheelUp(TComponent*, TShiftState, TPoint, bool& handled) {
  SB_PhaseUpClick(SB_Phase);
  handled = true;
}

}  // namespace panel
