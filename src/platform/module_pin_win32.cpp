#include <windows.h>

#include <atomic>

#include "platform/module_pin.h"

namespace plat {
namespace {
std::atomic<bool> g_kept{false};
}  // namespace

void KeepModuleMapped() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&KeepModuleMapped), &self);
  g_kept = true;
}

bool ModuleKeptMapped() { return g_kept; }

}  // namespace plat
