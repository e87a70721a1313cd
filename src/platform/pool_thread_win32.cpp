#include <windows.h>
#include <process.h>

#include "platform/tasks.h"

namespace plat {
namespace {

struct Start {
  void (*entry)(void*);
  void* arg;
};

unsigned __stdcall Run(void* p) {
  const Start s = *static_cast<Start*>(p);
  delete static_cast<Start*>(p);
  s.entry(s.arg);
  return 0;
}

}  // namespace

// A reservation, committed as the stack grows: the host's own default would
// apply without it.
bool StartPoolThread(void (*entry)(void*), void* arg) {
  auto* s = new Start{entry, arg};
  const std::uintptr_t h =
      _beginthreadex(nullptr, static_cast<unsigned>(kPoolThreadStackBytes), Run, s, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (h == 0) {
    delete s;
    return false;
  }
  CloseHandle(reinterpret_cast<HANDLE>(h));
  return true;
}

}  // namespace plat
