// The installer with a graphics device that is lost on demand, for the
// end-to-end tests of the window after a device loss. It takes the place of
// the window's real services (src/services.cpp) and of the renderer's
// pass-through device faults; everything else is the installer's own code.
//   KORVEL_TEST_PERTE=<file>     the first Present after <file> appears
//                                reports the device removed, and <file> is
//                                deleted
//   KORVEL_TEST_RECREATION=echec making the device again after a loss fails
//   KORVEL_TEST_PORTE=<file>     the installation makes <file>.attente, waits
//                                for <file> to appear, installs, then makes
//                                <file>.fin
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
  static const auto marker = path_from("KORVEL_TEST_PERTE");
  if (marker && DeleteFileW(marker->c_str())) return DXGI_ERROR_DEVICE_REMOVED;
  return result;
}

HRESULT made_again(HRESULT result) {
  const auto how = platform::environment_variable("KORVEL_TEST_RECREATION");
  if (how && *how == "echec") return DXGI_ERROR_UNSUPPORTED;
  return result;
}

HRESULT fonts_made(HRESULT result, bool) { return result; }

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
