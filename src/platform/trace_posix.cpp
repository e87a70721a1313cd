/*
 * Sends trace lines to one process-wide hook, loaded once per line so that removing it meanwhile
 * cannot cause a null call.
 */
#include <atomic>

#include "platform/trace.h"

namespace plat {
namespace {

std::atomic<TraceSink> g_sink{nullptr};

}  // namespace

bool TraceListening() noexcept { return g_sink.load(std::memory_order_acquire) != nullptr; }
void TraceLine(const char* line) noexcept {
  if (const TraceSink sink = g_sink.load(std::memory_order_acquire)) sink(line);
}
void SetTraceSink(TraceSink sink) { g_sink.store(sink, std::memory_order_release); }

}  // namespace plat
