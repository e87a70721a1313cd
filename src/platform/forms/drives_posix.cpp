#include "platform/forms/file_system.h"

namespace forms {

// One tree, one root.
std::vector<std::string> SystemDrives() { return {"/"}; }

}  // namespace forms
