#include <pthread.h>

#include "platform/tasks.h"

namespace plat {
namespace {

struct Start {
  void (*entry)(void*);
  void* arg;
};

void* Run(void* p) {
  const Start s = *static_cast<Start*>(p);
  delete static_cast<Start*>(p);
  s.entry(s.arg);
  return nullptr;
}

}  // namespace

bool StartPoolThread(void (*entry)(void*), void* arg) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kPoolThreadStackBytes);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  auto* s = new Start{entry, arg};
  pthread_t t;
  const bool started = pthread_create(&t, &attr, Run, s) == 0;
  pthread_attr_destroy(&attr);
  if (!started) delete s;
  return started;
}

}  // namespace plat
