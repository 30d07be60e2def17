// Windows only. Draws the GUI toolkit's frames with Direct3D 12, each object
// made with its result checked, so that a device that refuses one gives a
// failure to report, never a null object used later. The textures the draw
// commands name are the renderer's (window/win32/d3d12_renderer.h).
#pragma once

#include <d3d12.h>
#include <wrl/client.h>

#include <functional>
#include <memory>

#include "imgui.h"
#include "platform/error.h"
#include "window/win32/device_faults.h"

namespace korvel {

class ToolkitPipeline {
 public:
  // What the device answered when `what` was made, as the caller sees it
  // (a test build's device faults).
  using Check = std::function<HRESULT(device_faults::Made what, HRESULT result)>;

  // The pipeline on `device` for render targets of `format`, in `*out`. The
  // shaders are compiled with the system's FXC (d3dcompiler_47.dll).
  static platform::MaybeError create(ID3D12Device* device, DXGI_FORMAT format, const Check& check,
                                     std::unique_ptr<ToolkitPipeline>* out);

  // Records the drawing of `data` into `commands`, whose render target and
  // shader-visible descriptor heap are set: each draw command's texture is
  // the GPU handle of its descriptor in that heap. The vertices and indices
  // are copied into buffers that stay in use until the GPU has run the
  // commands: the caller waits for it before the next frame.
  platform::MaybeError record(ImDrawData* data, ID3D12GraphicsCommandList* commands);

 private:
  ToolkitPipeline() = default;
  // Room for `count` items of `item` bytes in `*buffer`, which is made
  // larger (with some to spare) when it holds fewer than `count`.
  platform::MaybeError make_room(Microsoft::WRL::ComPtr<ID3D12Resource>* buffer, int* capacity,
                                 int count, int spare, UINT item);

  Microsoft::WRL::ComPtr<ID3D12Device> device_;
  Microsoft::WRL::ComPtr<ID3D12RootSignature> root_signature_;
  Microsoft::WRL::ComPtr<ID3D12PipelineState> pipeline_;
  Microsoft::WRL::ComPtr<ID3D12Resource> vertices_;
  Microsoft::WRL::ComPtr<ID3D12Resource> indices_;
  int vertex_capacity_ = 0;
  int index_capacity_ = 0;
};

}  // namespace korvel
