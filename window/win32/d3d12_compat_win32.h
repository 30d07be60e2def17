// Force-included into Dear ImGui's Direct3D 12 back-end: mingw-w64's d3d12.h
// declares D3D12SerializeRootSignature but not the pointer type the back-end
// uses to call it through GetProcAddress.
#pragma once

#include <d3d12.h>

typedef HRESULT(WINAPI* PFN_D3D12_SERIALIZE_ROOT_SIGNATURE)(
    const D3D12_ROOT_SIGNATURE_DESC* root_signature_desc, D3D_ROOT_SIGNATURE_VERSION version,
    ID3DBlob** blob, ID3DBlob** error_blob);
