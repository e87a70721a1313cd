#include <windows.h>

#include "platform/forms/forms.h"
#include "platform/forms/backend_win32.h"

// A DLL with a form, as the plug-in has: loaded, used and unloaded by
// forms_reload_check, twice.
namespace {

bool Registered(HMODULE module) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  return GetClassInfoExW(module, L"KXJForms.Form", &wc) != 0;
}

}  // namespace

// Bits: 1 the form had a window, 2 its class was the DLL's, 4 not the
// program's, 8 the class was gone with the form.
extern "C" __declspec(dllexport) int ProbeForms() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ProbeForms), &self);
  auto* f = forms::Create<forms::TForm>(&forms::Application());
  f->SetCaption("Probe");
  f->SetBounds(10, 10, 200, 100);
  f->Make<forms::TButton>("B", f)->SetBounds(10, 10, 80, 24);
  auto* t = f->Make<forms::TTimer>("T");
  t->SetInterval(10);
  f->Show();
  forms::Application().ProcessMessages();
  int bits = 0;
  if (IsWindow(forms::NativeHandle(*f))) bits |= 1;
  if (Registered(self)) bits |= 2;
  if (!Registered(GetModuleHandleW(nullptr))) bits |= 4;
  f->Free();
  if (!Registered(self)) bits |= 8;
  return bits;
}
