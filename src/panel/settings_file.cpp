#include "panel/settings_file.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/receiver_state.h"
#include "panel/antenna_model.h"
#include "panel/control_image.h"
#include "panel/control_window.h"
#include "panel/mix_dialog.h"
#include "panel/windows.h"
#include "platform/settings_store.h"
#include "platform/trace.h"

namespace panel {

using namespace forms;

namespace {

// A whole decimal number with an optional sign, as the platform's StrToInt reads it.
std::optional<std::int32_t> DecimalNumber(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars accepts a minus sign but no plus, so the plus is skipped by hand.
  if (first != last && *first == '+') ++first;
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(first, last, v);
  // Trailing text counts as failure too: "12 dB" gives no number rather than 12.
  if (first == last || ec != std::errc() || end != last) return std::nullopt;
  return v;
}

void Seed(int mirrorIndex, std::int64_t value, TScrollBar& bar) {
  common::ReceiverRegisterMirror[static_cast<std::size_t>(mirrorIndex)] = static_cast<std::uint32_t>(value);
  const std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  // Silently, like the images: the first open's push sends the sliders, and
  // channel 2 must not follow channel 1 before the inputs are read.
  ReadingScope reading(bar);
  bar.SetPosition(static_cast<int>(value < lo ? lo : (value > hi ? hi : value)));
}

// The label shows the attenuation in dB, the register holds it plus 7.
bool SeedAttenuator(const TLabel& label, int mirrorIndex, TScrollBar& bar) {
  const auto n = DecimalNumber(label.Caption());
  if (!n) return false;
  Seed(mirrorIndex, std::int64_t{*n} + 7, bar);
  return true;
}

// The label shows degrees (position x 1000 div 1288), but for "PEV5" the
// register's value; the seed is the position whose label is the saved number.
std::int64_t PositionOfLabel(std::int64_t degrees) {
  const std::int64_t scaled = degrees * 1288;
  return scaled > 0 ? (scaled + 999) / 1000 : scaled / 1000;  // rounded up
}

bool SeedPosition(const TLabel& label, const TComboBox& antenna, int mirrorIndex, TScrollBar& bar) {
  const auto n = DecimalNumber(label.Caption());
  if (!n) return false;
  Seed(mirrorIndex, antenna.ItemIndex() == AntPEV5 ? *n : PositionOfLabel(*n), bar);
  return true;
}

// Runs after image `image` (counted from 1) was applied; false ends the reading.
bool SeedAfter(TF_ZEL1& w, int image) {
  // These numbers are places in the list of SettingsControls, so they must move with it. The
  // antenna lists, images 5 and 10, come before the positions that depend on them.
  switch (image) {
    case 6:
      return SeedAttenuator(*w.L_Att1, 1, *w.TB_Att1);
    case 7:
      return SeedPosition(*w.L_Pos1, *w.C_Ant1, 3, *w.TB_Pos1);
    case 11:
      return SeedAttenuator(*w.L_Att2, 2, *w.TB_Att2);
    case 12:
      return SeedPosition(*w.L_Pos2, *w.C_Ant2, 4, *w.TB_Pos2);
    default:
      return true;
  }
}

bool IsImageOf(const ComponentImage& image, const TControl& c) {
  return image.name == c.Name() && image.className == ImageClassName(c);
}

}  // namespace

std::filesystem::path SettingsFilePath(const TF_ZEL1& w) {
  return std::filesystem::path("KXJ537" + w.L_Ver->Caption());
}

// The order is the file format: inserting or moving an entry makes older files fail the name check
// from there on. The dialog's edits stand last, so a missing dialog shortens the list only at its
// end.
std::array<TControl*, kSettingsImageCount> SettingsControls(TF_ZEL1& w) {
  return {w.RB_VHF1,
          w.RB_HF1,
          w.CB_PreAmp,
          w.CB_Sontop,
          w.C_Ant1,
          w.L_Att1,
          w.L_Pos1,
          w.RB_C1,
          w.RB_HF2,
          w.C_Ant2,
          w.L_Att2,
          w.L_Pos2,
          w.RB_Cpar,
          w.RB_Cdiv,
          w.RB_CserU,
          w.RB_CserL,
          w.RB_Csep,
          w.SB_CLK,
          w.E_Freq0,
          w.E_Freq1,
          w.C_LAN1,
          w.C_USB1,
          w.C_LAN2,
          w.C_USB2,
          w.L_BitsU,
          w.L_BitsL,
          w.E_IP,
          w.E_LANSN,
          w.CB_GPS,
          F_Coord ? F_Coord->E_Mag : nullptr,
          F_Coord ? F_Coord->E_Phase : nullptr};
}

void RestoreSettings(TF_ZEL1& w) {
  try {
    const auto controls = SettingsControls(w);
    const auto images = ReadImages(SettingsFilePath(w), kSettingsImageCount);
    for (std::size_t i = 0; i < images.size(); ++i) {
      TControl* c = controls[i];
      if (!c || !IsImageOf(images[i], *c)) return;
      {
        ReadingScope reading(*c);  // the window's state comes back as it was, without its handlers
        ApplyImage(images[i], *c);
      }
      if (!SeedAfter(w, static_cast<int>(i) + 1)) return;
    }
  } catch (...) {
    KXJ_TRACE_CAUGHT();
    // A failure while restoring ends the reading like a damaged image.
  }
}

void SaveSettings(TF_ZEL1& w) {
  try {
    std::vector<ComponentImage> images;
    for (TControl* c : SettingsControls(w)) {
      if (!c) break;
      images.push_back(ImageOf(*c));
    }
    WriteImages(SettingsFilePath(w), images);
  } catch (...) {
    KXJ_TRACE_CAUGHT();
    // The previous file stays.
  }
}

}  // namespace panel
