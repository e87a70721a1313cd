#include <atomic>

#include "sim/ft60x_sim.h"

// The library table over the current simulated device: free functions with
// the library's calling convention, so the same ones can be exported from a
// stand-in library later.
namespace sim {

using namespace ft60x;
using Call = FT60xSim::Call;

namespace {

std::atomic<FT60xSim*> g_device{nullptr};

FT60xSim* Device() { return g_device.load(std::memory_order_acquire); }

// With no device attached: a library with nothing behind it.
FT_STATUS Unattached(Call call) { return call == Call::Create ? FT_DEVICE_NOT_FOUND : FT_INVALID_HANDLE; }
template <typename... A>
FT_STATUS Unattached(Call call, A...) {
  return Unattached(call);
}
FT_STATUS Unattached(Call, LPDWORD numDevices) {
  if (!numDevices) return FT_INVALID_PARAMETER;
  *numDevices = 0;
  return FT_OK;
}

#define KXJ_SIM_CALL(name, params, args)          \
  FT_STATUS KXJ_STDCALL name params {             \
    if (FT60xSim* d = Device()) return d->name args; \
    return Unattached(Call::name, KXJ_SIM_ARGS args); \
  }
#define KXJ_SIM_ARGS(...) __VA_ARGS__
KXJ_FT60X_CALLS(KXJ_SIM_CALL)
#undef KXJ_SIM_ARGS
#undef KXJ_SIM_CALL

constexpr Api kSimApi = {
#define KXJ_SIM_SLOT(name, params, args) .FT_##name = name,
    KXJ_FT60X_CALLS(KXJ_SIM_SLOT)
#undef KXJ_SIM_SLOT
};

}  // namespace

void SetFT60xBridgeDevice(FT60xSim* device) { g_device.store(device, std::memory_order_release); }

const Api& FT60xBridge() { return kSimApi; }

}  // namespace sim
