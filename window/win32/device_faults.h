// Windows only. Where a test build of the installer makes its graphics device
// fail on purpose, to show what the window does when a device is lost or
// refuses what the window asks of it. The installer passes every result
// through unchanged (device_faults_win32.cpp); the test build links its own
// versions instead.
#pragma once

#include <dxgi1_4.h>
#include <windows.h>

#include "window/state/device_fallback.h"

namespace korvel {

namespace device_faults {

// What a Present of the window's swap chain returned.
HRESULT presented(HRESULT result);

// What making the device again after a loss returned.
HRESULT made_again(HRESULT result);

// What looking for the WARP adapter returned, the adapter in `*warp`. (Wine 8
// has none: its test build stands its first adapter in.)
HRESULT warp_found(HRESULT result, IDXGIFactory4* factory, IDXGIAdapter** warp);

// The objects the window draws with, besides the device.
enum class Made { kSwapChain, kRootSignature, kPipeline, kFontTexture };

// What making `what` returned on the device made on `adapter`, at the first
// start or (`again`) on a device made again after a loss.
HRESULT made(Made what, HRESULT result, DeviceAdapter adapter, bool again);

}  // namespace device_faults

}  // namespace korvel
