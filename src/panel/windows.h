#pragma once

namespace update {
class TF_Update;
}

// The plug-in's windows, one instance each while the library is open.
// Only the window thread touches these.
namespace panel {

class TF_ZEL1;
class TF_Coord;

extern TF_ZEL1* F_ZEL1;
extern TF_Coord* F_Coord;
extern update::TF_Update* F_Update;

}  // namespace panel
