#pragma once
#include <windows.h>

#include <atomic>

// Waits as a host's GUI thread does, dispatching its messages, for ms or
// until *until reaches atLeast.
inline void PumpFor(DWORD ms, const std::atomic<int>* until = nullptr, int atLeast = 0) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms && !(until && *until >= atLeast)) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}
