#pragma once
#include <array>
#include <filesystem>

#include "platform/forms/control.h"

// The control window's settings file: 31 control images back to back.
namespace panel {

class TF_ZEL1;

inline constexpr int kSettingsImageCount = 31;

// "KXJ537" followed by L_Ver's caption, in the current directory.
std::filesystem::path SettingsFilePath(const TF_ZEL1& w);

// The kept controls in file order; the mix dialog's are null while F_Coord is missing.
std::array<forms::TControl*, kSettingsImageCount> SettingsControls(TF_ZEL1& w);

// Reads the images into their controls; after the attenuator and position
// labels, seeds the register mirror and moves their sliders. Reading stops
// at the first failure (unreadable file, damaged image, an image of another
// control, a label that is not a number), keeping what was read before it.
void RestoreSettings(TF_ZEL1& w);

// Replaces the file with the images of the kept controls; any failure is
// ignored and leaves the previous file as it was.
void SaveSettings(TF_ZEL1& w);

}  // namespace panel
