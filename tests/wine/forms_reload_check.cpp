#include <windows.h>

#include <cstdio>

// The form layer in a DLL that is loaded, used, unloaded and loaded again:
// its window classes are the DLL's and go with its last form, and nothing
// of it is left to run once it is unloaded.
int main() {
  int failed = 0;
  for (int round = 1; round <= 2; ++round) {
    HMODULE dll = LoadLibraryW(L"kxj_forms_probe.dll");
    if (!dll) {
      std::printf("FAIL: round %d: the probe DLL does not load\n", round);
      return 1;
    }
    using Probe = int (*)();
    auto probe = reinterpret_cast<Probe>(reinterpret_cast<void*>(GetProcAddress(dll, "ProbeForms")));
    const int bits = probe ? probe() : 0;
    const struct {
      int bit;
      const char* what;
    } checks[] = {{1, "the DLL's form has a window"},
                  {2, "its window class is registered under the DLL"},
                  {4, "and not under the program"},
                  {8, "the class is unregistered with the last form"}};
    for (const auto& c : checks) {
      const bool ok = (bits & c.bit) != 0;
      std::printf("%s: round %d: %s\n", ok ? "ok" : "FAIL", round, c.what);
      if (!ok) ++failed;
    }
    FreeLibrary(dll);
    // Messages for a window left behind would now run unloaded code.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    const bool gone = GetModuleHandleW(L"kxj_forms_probe.dll") == nullptr;
    std::printf("%s: round %d: the DLL is unloaded\n", gone ? "ok" : "FAIL", round);
    if (!gone) ++failed;
  }
  std::printf("%d failed\n", failed);
  return failed == 0 ? 0 : 1;
}
