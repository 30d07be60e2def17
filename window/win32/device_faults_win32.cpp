#include "window/win32/device_faults.h"

namespace korvel {

namespace device_faults {

HRESULT presented(HRESULT result) { return result; }
HRESULT made_again(HRESULT result) { return result; }
HRESULT warp_found(HRESULT result, IDXGIFactory4*, IDXGIAdapter**) { return result; }
HRESULT made(Made, HRESULT result, DeviceAdapter, bool) { return result; }

}  // namespace device_faults

}  // namespace korvel
