#include "platform/forms/application.h"
#include "platform/forms/headless_backend.h"

namespace forms {

// No windows on this build: the headless backend stands in.
std::unique_ptr<Backend> MakeDefaultBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace forms
