#include "window/win32/device_faults.h"

namespace device_faults {

HRESULT presented(HRESULT result) { return result; }
HRESULT made_again(HRESULT result) { return result; }
HRESULT fonts_made(HRESULT result, bool) { return result; }

}  // namespace device_faults
