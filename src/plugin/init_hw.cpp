#include <cstring>

#include "plugin/extio_exports.h"

// The plug-in's name and model, and hardware type 5: 24-bit integer I/Q
// samples delivered through the callback.
bool KXJ_STDCALL InitHW(char* name, char* model, int* type) {
  if (name) std::memcpy(name, "KXJ537", 7);
  if (model) std::memcpy(model, "KXJ537B2", 9);
  if (type) *type = 5;
  return true;
}
