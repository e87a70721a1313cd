#pragma once
#include <windows.h>

#include <atomic>
#include <functional>

// What every session of the test host needs: exports by name, and waits
// that dispatch messages as a host's GUI thread does.
template <typename F>
F Proc(HMODULE dll, const char* name) {
  return dll ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name))) : nullptr;
}

// Dispatches for `ms`, or until `until` says so.
inline void Pump(DWORD ms, const std::function<bool()>& until = nullptr) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms && !(until && until())) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Dispatches for `ms`, or until `*until` reaches `atLeast`.
inline void PumpFor(DWORD ms, const std::atomic<int>* until = nullptr, int atLeast = 0) {
  Pump(ms, [&] { return until && *until >= atLeast; });
}
