#pragma once
// A trace of the failures the code swallows (a failure must not cross an
// export, a task or a window procedure), so that "it stopped streaming" can
// still be diagnosed. On Windows the lines go to the debug output, which a
// debug viewer shows; natively to a hook a test installs, and nowhere
// without one. Only failure paths report: never the streaming loop itself.
namespace plat {

// One line: where (file, function) and what.
void Trace(const char* file, const char* function, const char* what) noexcept;
// Inside a catch block: what is told from the exception being handled.
void TraceCaught(const char* file, const char* function) noexcept;

#if !defined(_WIN32)
// Natively: where the lines go (nullptr: nowhere). Called with the line
// from the failing thread.
using TraceSink = void (*)(const char* line);
void SetTraceSink(TraceSink sink);
#endif

}  // namespace plat

// In a catch block that ends there.
#define KXJ_TRACE_CAUGHT() ::plat::TraceCaught(__FILE_NAME__, __func__)
