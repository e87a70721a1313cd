#include <atomic>

#include "platform/module_pin.h"

namespace plat {
namespace {
std::atomic<bool> g_kept{false};
}  // namespace

void KeepModuleMapped() { g_kept = true; }
bool ModuleKeptMapped() { return g_kept; }

}  // namespace plat
