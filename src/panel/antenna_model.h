#pragma once

namespace panel {

// The item index of an antenna selector is the antenna model.
enum AntennaModel : int {
  AntOff = 0,
  AntSupply = 1,  // "+12 V": supply only
  AntMOX7 = 2,
  AntPEV5 = 3,
  AntSUD1 = 4,
  AntSUD2 = 5,  // channel 1 only
};

// Models 3 to 5 are tuned as the frequency changes; 4 and 5 are the "SUD" family.
inline bool IsTunedAntenna(int item) { return item >= AntPEV5 && item <= AntSUD2; }
inline bool IsSudAntenna(int item) { return item == AntSUD1 || item == AntSUD2; }

}  // namespace panel
