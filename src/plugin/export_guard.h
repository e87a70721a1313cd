#pragma once
#include <utility>

#include "platform/forms/own_code.h"
#include "platform/trace.h"

// Every export ends a failure raised inside it at the boundary: the host
// receives the export's failure value instead. The export's body is our own
// code: a close the host asks for from inside it (from a notification, say)
// is carried out once the body has unwound.
namespace plugin {

template <typename R, typename F>
R Guard(R failure, F&& body) noexcept {
  R result = failure;
  try {
    plat::OwnCode inside;
    result = std::forward<F>(body)();
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
  plat::RunPendingClose();
  return result;
}

template <typename F>
void Guard(F&& body) noexcept {
  try {
    plat::OwnCode inside;
    std::forward<F>(body)();
  } catch (...) {
    KXJ_TRACE_CAUGHT();
  }
  plat::RunPendingClose();
}

}  // namespace plugin
