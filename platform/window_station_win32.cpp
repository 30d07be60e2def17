#include "platform/window_station.h"

#include "platform/win32_util.h"

namespace platform {

std::optional<bool> window_station_visible() {
  // The process's own station handle, which is not to be closed
  // (GetProcessWindowStation).
  HWINSTA station = GetProcessWindowStation();
  if (station == nullptr) return std::nullopt;
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (!GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) {
    return std::nullopt;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace platform
