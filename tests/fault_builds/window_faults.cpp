// The installer with a graphics device that fails on demand and a system
// whose answers change on demand, for the end-to-end tests of the window
// after a device loss or a refused frame, on a device that refuses what the
// window needs, on a window station nobody sees and in high contrast. It
// takes the place of the window's real services (src/services.cpp) and of the
// window's pass-through seams (device faults, system view); everything else
// is the installer's own code.
//   KORVEL_TEST_PERTE=<file>      the first Present after <file> appears
//                                 reports the device removed, and <file> is
//                                 deleted
//   KORVEL_TEST_REFUS=<file>      the first Present after <file> appears
//                                 fails with E_OUTOFMEMORY, the device
//                                 staying, and <file> is deleted
//   KORVEL_TEST_RECREATION=police on a device made again after a loss, the
//                                 font atlas's texture cannot be made
//                                 (E_OUTOFMEMORY)
//   KORVEL_TEST_MATERIEL=<what>   at the first start on the default adapter,
//                                 making <what> fails with E_INVALIDARG:
//                                 chaine (the swap chain), signature (the root
//                                 signature), pipeline, police (the font
//                                 atlas's texture)
//                                 Wine 8 has no WARP adapter (EnumWarpAdapter:
//                                 E_NOTIMPL): its first adapter, the software
//                                 Vulkan driver, stands in for it
//   KORVEL_TEST_JOURNAL=<file>    each object made is noted in <file>, one
//                                 line "<what> <adapter>" ("pipeline warp")
//   KORVEL_TEST_STATION=invisible the window station is one nobody sees
//   KORVEL_TEST_CONTRASTE=<file>  high contrast is on while <file> exists
//   KORVEL_TEST_PORTE=<file>      the installation makes <file>.attente,
//                                 waits for <file> to appear, installs, then
//                                 makes <file>.fin
#include <dxgi1_4.h>

#include <optional>
#include <string>

#include "engine/embedded_package.h"
#include "platform/env.h"
#include "platform/win32_util.h"
#include "src/services.h"
#include "window/win32/device_faults.h"
#include "window/win32/system_view.h"

namespace korvel {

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

HRESULT warp_found(HRESULT result, IDXGIFactory4* factory, IDXGIAdapter** warp) {
  if (SUCCEEDED(result)) return result;
  return factory->EnumAdapters(0, warp);
}

HRESULT made(Made what, HRESULT result, DeviceAdapter adapter, bool again) {
  struct Name {
    Made what;
    const char* name;
  };
  static constexpr Name kNames[] = {{Made::kSwapChain, "chaine"},
                                    {Made::kRootSignature, "signature"},
                                    {Made::kPipeline, "pipeline"},
                                    {Made::kFontTexture, "police"}};
  const char* name = "";
  for (const Name& n : kNames) {
    if (n.what == what) name = n.name;
  }
  if (const auto journal = path_from("KORVEL_TEST_JOURNAL")) {
    const std::string line = std::string(name) +
                             (adapter == DeviceAdapter::kWarp ? " warp" : " default") +
                             (again ? " again" : "") + "\r\n";
    HANDLE file = CreateFileW(journal->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
  }
  const auto refused = platform::environment_variable("KORVEL_TEST_MATERIEL");
  if (!again && adapter == DeviceAdapter::kDefault && refused && *refused == name) {
    return E_INVALIDARG;
  }
  const auto how = platform::environment_variable("KORVEL_TEST_RECREATION");
  if (what == Made::kFontTexture && again && how && *how == "police") return E_OUTOFMEMORY;
  return result;
}

}  // namespace device_faults

namespace system_view {

std::optional<bool> station_visible(std::optional<bool> answer) {
  const auto station = platform::environment_variable("KORVEL_TEST_STATION");
  if (station && *station == "invisible") return false;
  return answer;
}

bool high_contrast(bool answer) {
  static const auto forced = path_from("KORVEL_TEST_CONTRASTE");
  return (forced && exists(*forced)) || answer;
}

}  // namespace system_view

WindowServices real_window_services() {
  WindowServices services = {
      gated_install,
      [](std::string_view) -> platform::MaybeError { return std::nullopt; },
      [](std::string_view) -> platform::MaybeError { return std::nullopt; },
      nullptr,
  };
  return services;
}

}  // namespace korvel
