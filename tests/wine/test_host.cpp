// A console host of our own: loads the plug-in as an SDR host program would,
// looks up the exports by their undecorated names and drives them. Each
// check prints one line "ok: ..." or "FAIL: ..."; the exit code counts failures.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  if (!ok) ++g_failures;
}

const char* const kExports[] = {
    "InitHW",    "OpenHW",       "CloseHW",     "StartHW",        "StartHW64",      "StopHW",
    "SetHWLO",   "SetHWLO64",    "GetHWLO",     "GetHWLO64",      "GetHWSR",        "GetStatus",
    "SetCallback", "TuneChanged", "VersionInfo", "ExtIoSDRInfo",  "GetAttenuators", "GetActualAttIdx",
    "SetAttenuators", "ShowGUI", "HideGUI",
};

using InitHWFn = bool(__stdcall*)(char*, char*, int*);

template <typename F>
F Proc(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

int RunExports(HMODULE dll) {
  for (const char* name : kExports) Check(GetProcAddress(dll, name) != nullptr, std::string("export ") + name);
  return 0;
}

int RunInit(HMODULE dll) {
  auto init = Proc<InitHWFn>(dll, "InitHW");
  if (!init) {
    Check(false, "InitHW found");
    return 0;
  }
  char name[64];
  char model[64];
  std::memset(name, 'x', sizeof name);
  std::memset(model, 'x', sizeof model);
  int type = -1;
  bool r = init(name, model, &type);
  Check(r, "InitHW returns true");
  Check(std::memcmp(name, "KXJ537", 7) == 0 && name[7] == 'x', "InitHW name \"KXJ537\" in 7 bytes");
  Check(std::memcmp(model, "KXJ537B2", 9) == 0 && model[9] == 'x', "InitHW model \"KXJ537B2\" in 9 bytes");
  Check(type == 5, "InitHW type 5 (got " + std::to_string(type) + ")");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dllPath = argc > 1 ? argv[1] : "ExtIO_KXJ537B222.dll";
  const std::string mode = argc > 2 ? argv[2] : "all";
  HMODULE dll = LoadLibraryA(dllPath);
  Check(dll != nullptr, std::string("LoadLibrary ") + dllPath);
  if (!dll) return 1;
  if (mode == "exports" || mode == "all") RunExports(dll);
  if (mode == "init" || mode == "all") RunInit(dll);
  Check(FreeLibrary(dll) != 0, "FreeLibrary");
  std::printf("%d failed\n", g_failures);
  return g_failures;
}
