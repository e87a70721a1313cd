#include "platform/trace.h"

#include <cstdio>
#include <exception>

namespace plat {

// The platform's output for one formatted line; false when nobody listens,
// so that the line is not even formatted.
bool TraceListening() noexcept;
void TraceLine(const char* line) noexcept;

void Trace(const char* file, const char* function, const char* what) noexcept {
  if (!TraceListening()) return;
  char line[256];
  std::snprintf(line, sizeof line, "ExtIO_KXJ537B222: %s: %s: %s\n", file, function, what);
  TraceLine(line);
}

void TraceCaught(const char* file, const char* function) noexcept {
  if (!TraceListening()) return;
  const char* what = "unknown failure";
  try {
    if (const std::exception_ptr caught = std::current_exception()) std::rethrow_exception(caught);
  } catch (const std::exception& x) {
    what = x.what();
  } catch (...) {
  }
  Trace(file, function, what);
}

}  // namespace plat
