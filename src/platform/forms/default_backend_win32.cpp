#include "platform/forms/application.h"
#include "platform/forms/backend_win32.h"

namespace forms {

// Makes no window: the first one comes with the first component.
std::unique_ptr<Backend> MakeDefaultBackend() { return std::make_unique<Win32Backend>(); }

}  // namespace forms
