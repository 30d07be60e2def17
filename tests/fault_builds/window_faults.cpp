// The installer with a graphics device that fails on demand, for the
// end-to-end tests of the window after a device loss or a refused frame. It
// takes the place of the window's real services (src/services.cpp) and of
// the renderer's pass-through device faults; everything else is the
// installer's own code.
//   KORVEL_TEST_PERTE=<file>      the first Present after <file> appears
//                                 reports the device removed, and <file> is
//                                 deleted
//   KORVEL_TEST_REFUS=<file>      the first Present after <file> appears
//                                 fails with E_OUTOFMEMORY, the device
//                                 staying, and <file> is deleted
//   KORVEL_TEST_RECREATION=police on a device made again after a loss, the
//                                 font atlas's texture cannot be made
//                                 (E_OUTOFMEMORY)
//   KORVEL_TEST_PORTE=<file>      the installation makes <file>.attente,
//                                 waits for <file> to appear, installs, then
//                                 makes <file>.fin
#include <dxgi.h>

#include <optional>
#include <string>

#include "engine/embedded_package.h"
#include "platform/env.h"
#include "platform/win32_util.h"
#include "src/services.h"
#include "window/win32/device_faults.h"

namespace {

std::optional<std::wstring> path_from(const char* variable) {
  const auto value = platform::environment_variable(variable);
  if (!value) return std::nullopt;
  return platform::win32::widen(*value);
}

bool exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void make(const std::wstring& path) {
  CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
}

InstallOutcome gated_install(const std::string& target, ProgressCounter& progress,
                             RepaintRequester& repaint, const StopRequest& stop) {
  const auto gate = path_from("KORVEL_TEST_PORTE");
  if (gate) {
    make(*gate + L".attente");
    while (!exists(*gate)) Sleep(50);
  }
  InstallOutcome outcome = install_built_in_package(target, progress, repaint, stop);
  if (gate) make(*gate + L".fin");
  return outcome;
}

}  // namespace

namespace device_faults {

HRESULT presented(HRESULT result) {
  static const auto loss = path_from("KORVEL_TEST_PERTE");
  if (loss && DeleteFileW(loss->c_str())) return DXGI_ERROR_DEVICE_REMOVED;
  static const auto refusal = path_from("KORVEL_TEST_REFUS");
  if (refusal && DeleteFileW(refusal->c_str())) return E_OUTOFMEMORY;
  return result;
}

HRESULT made_again(HRESULT result) { return result; }

HRESULT fonts_made(HRESULT result, bool again) {
  const auto how = platform::environment_variable("KORVEL_TEST_RECREATION");
  if (again && how && *how == "police") return E_OUTOFMEMORY;
  return result;
}

}  // namespace device_faults

WindowServices real_window_services() {
  WindowServices services = {
      gated_install,
      [](std::string_view) -> platform::MaybeError { return std::nullopt; },
      [](std::string_view) -> platform::MaybeError { return std::nullopt; },
      nullptr,
  };
  return services;
}
