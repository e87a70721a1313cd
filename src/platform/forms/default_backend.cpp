#include "platform/forms/application.h"
#include "platform/forms/headless_backend.h"

namespace forms {

// Headless on both builds until the native Win32 backend exists.
std::unique_ptr<Backend> MakeDefaultBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace forms
