#include "window/state/device_fallback.h"

#include <string>

namespace korvel {

DeviceChoice create_device_with_fallback(
    const std::function<platform::MaybeError(DeviceAdapter)>& make) {
  const platform::MaybeError hardware = make(DeviceAdapter::kDefault);
  if (!hardware) return {DeviceAdapter::kDefault, std::nullopt};
  const platform::MaybeError warp = make(DeviceAdapter::kWarp);
  if (!warp) return {DeviceAdapter::kWarp, std::nullopt};
  return {std::nullopt, "the Direct3D 12 device could not be created: " + *hardware +
                            "; nor on the WARP adapter: " + *warp};
}

}  // namespace korvel
