#include "window/state/device_fallback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvel;

namespace {

// What each attempt answers, and the adapters tried in order.
struct Attempts {
  platform::MaybeError on_default;
  platform::MaybeError on_warp;
  std::vector<DeviceAdapter> tried;

  DeviceChoice run() {
    return create_device_with_fallback([this](DeviceAdapter adapter) {
      tried.push_back(adapter);
      return adapter == DeviceAdapter::kDefault ? on_default : on_warp;
    });
  }
};

TEST(DeviceFallbackTest, TheDefaultAdapterIsTriedFirstAndAloneWhenItWorks) {
  Attempts attempts{std::nullopt, "unused", {}};
  const DeviceChoice choice = attempts.run();
  EXPECT_EQ(choice.adapter, DeviceAdapter::kDefault);
  EXPECT_EQ(choice.error, std::nullopt);
  EXPECT_EQ(attempts.tried, std::vector<DeviceAdapter>{DeviceAdapter::kDefault});
}

TEST(DeviceFallbackTest, WithoutAHardwareDeviceTheWarpAdapterDraws) {
  Attempts attempts{"no Direct3D 12 on this GPU (HRESULT 0x887A0004)", std::nullopt, {}};
  const DeviceChoice choice = attempts.run();
  EXPECT_EQ(choice.adapter, DeviceAdapter::kWarp);
  EXPECT_EQ(choice.error, std::nullopt);
  EXPECT_EQ(attempts.tried,
            (std::vector<DeviceAdapter>{DeviceAdapter::kDefault, DeviceAdapter::kWarp}));
}

TEST(DeviceFallbackTest, WhenNeitherWorksTheErrorGivesBothReasons) {
  Attempts attempts{"first reason (HRESULT 0x80004005)", "second reason (HRESULT 0x80004001)", {}};
  const DeviceChoice choice = attempts.run();
  EXPECT_EQ(choice.adapter, std::nullopt);
  EXPECT_EQ(choice.error,
            "the Direct3D 12 device could not be created: first reason (HRESULT 0x80004005); "
            "nor on the WARP adapter: second reason (HRESULT 0x80004001)");
}

}  // namespace
