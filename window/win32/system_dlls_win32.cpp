#include "window/win32/system_dlls.h"

#include <dwmapi.h>

namespace korvel {

namespace system_dlls {

HMODULE load(const wchar_t* name) {
  return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace system_dlls

// Dear ImGui's Win32 back-end names three dwmapi functions, for a window
// transparency feature the installer does not use. dwmapi.dll is not a known
// DLL either, so instead of its import library these import entries point to
// functions that call the system folder's copy.
namespace {

template <typename F>
F dwm_function(const char* name) {
  return system_dlls::function<F>(L"dwmapi.dll", name);
}

HRESULT WINAPI is_composition_enabled(BOOL* enabled) {
  static const auto call =
      dwm_function<decltype(&DwmIsCompositionEnabled)>("DwmIsCompositionEnabled");
  return call != nullptr ? call(enabled) : HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
}

HRESULT WINAPI get_colorization_color(DWORD* colour, BOOL* opaque_blend) {
  static const auto call =
      dwm_function<decltype(&DwmGetColorizationColor)>("DwmGetColorizationColor");
  return call != nullptr ? call(colour, opaque_blend) : HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
}

HRESULT WINAPI enable_blur_behind_window(HWND window, const DWM_BLURBEHIND* blur) {
  static const auto call =
      dwm_function<decltype(&DwmEnableBlurBehindWindow)>("DwmEnableBlurBehindWindow");
  return call != nullptr ? call(window, blur) : HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
}

}  // namespace

extern "C" {
decltype(&DwmIsCompositionEnabled) __imp_DwmIsCompositionEnabled = is_composition_enabled;
decltype(&DwmGetColorizationColor) __imp_DwmGetColorizationColor = get_colorization_color;
decltype(&DwmEnableBlurBehindWindow) __imp_DwmEnableBlurBehindWindow = enable_blur_behind_window;
}

}  // namespace korvel
