#include "platform/ft60x.h"

namespace ft60x {
namespace {

// One failure for every call, so the caller's own failure paths decide.
constexpr FT_STATUS kMissing = FT_OTHER_ERROR;

// Counts a caller reads (devices, bytes transferred) read 0.
void ZeroIfCount(ULONG* count) {
  if (count) *count = 0;
}
template <typename T>
void ZeroIfCount(T) {}
template <typename... A>
FT_STATUS Missing(A... args) {
  (ZeroIfCount(args), ...);
  return kMissing;
}

#define KXJ_MISSING(name, params, args) \
  FT_STATUS KXJ_STDCALL Missing##name params { return Missing args; }
KXJ_FT60X_CALLS(KXJ_MISSING)
#undef KXJ_MISSING

constexpr Api kMissingApi = {
#define KXJ_MISSING_SLOT(name, params, args) .FT_##name = Missing##name,
    KXJ_FT60X_CALLS(KXJ_MISSING_SLOT)
#undef KXJ_MISSING_SLOT
};

}  // namespace

// The table has static storage, so the reference stays valid for the life of the process.
const Api& MissingBridge() { return kMissingApi; }

}  // namespace ft60x
