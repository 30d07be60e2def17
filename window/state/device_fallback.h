// The adapter the window's Direct3D 12 device is made on: the default one,
// or the WARP software adapter where the default one has no Direct3D 12
// device (virtual machines, remote sessions, old GPUs).
#pragma once

#include <functional>
#include <optional>

#include "platform/error.h"

namespace korvel {

enum class DeviceAdapter { kDefault, kWarp };

struct DeviceChoice {
  std::optional<DeviceAdapter> adapter;  // the one the device was made on
  platform::MaybeError error;            // why no device could be made
};

// Makes the device with `make`, which returns nothing on success or why it
// failed: on the default adapter, and only when that fails on WARP. When both
// fail, the error gives both reasons.
DeviceChoice create_device_with_fallback(
    const std::function<platform::MaybeError(DeviceAdapter)>& make);

}  // namespace korvel
