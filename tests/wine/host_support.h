#pragma once
#include <windows.h>

#include <atomic>
#include <functional>

// What every session of the test host needs: the plug-in's exports as a host
// declares them and finds them by name, and waits that dispatch messages as
// a host's GUI thread does.
using ExtIOCallback = int(__cdecl*)(int, int, float, void*);
using InitHWFn = bool(__stdcall*)(char*, char*, int*);
using OpenHWFn = bool(__stdcall*)();
using CloseHWFn = void(__stdcall*)();
using SetCallbackFn = void(__stdcall*)(ExtIOCallback);
using StartHWFn = int(__stdcall*)(int);
using StopHWFn = void(__stdcall*)();
using SetHWLO64Fn = long long(__stdcall*)(long long);
using GetHWLO64Fn = long long(__stdcall*)();
using GetHWSRFn = int(__stdcall*)();
using SetAttenuatorFn = int(__stdcall*)(int);
using GetAttenuatorsFn = int(__stdcall*)(int, float*);
using ShowGUIFn = void(__stdcall*)();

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

struct TextSearch {
  const wchar_t* text;
  int skip;
  HWND found;
};
inline BOOL CALLBACK MatchText(HWND h, LPARAM l) {
  auto* f = reinterpret_cast<TextSearch*>(l);
  wchar_t t[64] = {};
  GetWindowTextW(h, t, 64);
  if (lstrcmpW(t, f->text) != 0 || f->skip-- > 0) return TRUE;
  f->found = h;
  return FALSE;
}
// The nth child of `parent` (in creation order) whose text is `text`; null
// when there is none.
inline HWND ChildByText(HWND parent, const wchar_t* text, int nth = 0) {
  TextSearch f{text, nth, nullptr};
  if (parent) EnumChildWindows(parent, MatchText, reinterpret_cast<LPARAM>(&f));
  return f.found;
}
