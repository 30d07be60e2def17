// Windows only. DLLs that the window loads at run time (Direct3D 12, DXGI,
// the shader compiler) come from the system folder and nowhere else: a DLL of
// the same name beside the installer, in a downloads folder for example, is
// never loaded.
#pragma once

#include <windows.h>

namespace korvel {

namespace system_dlls {

// `name` loaded from the system folder only; null when it is not there. The
// module stays loaded for the life of the process.
HMODULE load(const wchar_t* name);

// The function `name` of the system DLL `dll`, as a pointer of type F; null
// when the DLL or the function is missing.
template <typename F>
F function(const wchar_t* dll, const char* name) {
  HMODULE module = load(dll);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace system_dlls

}  // namespace korvel
