// Windows only. Where a test build of the installer makes its graphics device
// fail on purpose, to show what the window does when a device is lost or
// refuses what the window asks of it. The
// installer passes every result through unchanged
// (device_faults_win32.cpp); the test build links its own versions instead.
#pragma once

#include <windows.h>

namespace device_faults {

// What a Present of the window's swap chain returned.
HRESULT presented(HRESULT result);

// What making the device again after a loss returned.
HRESULT made_again(HRESULT result);

// What making the texture of the toolkit's font atlas returned, on the first
// device or (`again`) on one made again after a loss.
HRESULT fonts_made(HRESULT result, bool again);

}  // namespace device_faults
