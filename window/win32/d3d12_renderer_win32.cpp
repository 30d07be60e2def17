#include "window/win32/d3d12_renderer.h"

#include <d3d12.h>
#include <dxgi1_4.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/win32_util.h"
#include "window/state/device_fallback.h"
#include "window/win32/d3d12_toolkit_win32.h"
#include "window/win32/device_faults.h"
#include "window/win32/start_marks.h"
#include "window/win32/system_dlls.h"

namespace korvel {

using Microsoft::WRL::ComPtr;
using platform::hresult_text;
using platform::MaybeError;

namespace {

constexpr UINT kBackBuffers = 2;
constexpr DXGI_FORMAT kFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
// Shader-visible descriptors: the toolkit's font atlas, then the banner.
constexpr UINT kFontDescriptor = 0;
constexpr UINT kBannerDescriptor = 1;
constexpr UINT kDescriptors = 2;

// A picture of `width` x `height` in the window's format, in GPU memory: the
// textures of the pictures and the copy of the last frame.
D3D12_RESOURCE_DESC picture_desc(UINT width, UINT height) {
  D3D12_RESOURCE_DESC desc = {};
  desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  desc.Width = width;
  desc.Height = height;
  desc.DepthOrArraySize = 1;
  desc.MipLevels = 1;
  desc.Format = kFormat;
  desc.SampleDesc.Count = 1;
  desc.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
  return desc;
}

using CreateDeviceFunction = HRESULT(WINAPI*)(IUnknown*, D3D_FEATURE_LEVEL, REFIID, void**);
using CreateFactoryFunction = HRESULT(WINAPI*)(REFIID, void**);

D3D12_RESOURCE_BARRIER transition(ID3D12Resource* resource, D3D12_RESOURCE_STATES before,
                                  D3D12_RESOURCE_STATES after) {
  D3D12_RESOURCE_BARRIER barrier = {};
  barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
  barrier.Flags = D3D12_RESOURCE_BARRIER_FLAG_NONE;
  barrier.Transition.pResource = resource;
  barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
  barrier.Transition.StateBefore = before;
  barrier.Transition.StateAfter = after;
  return barrier;
}

}  // namespace

struct D3D12Renderer::Device {
  HWND window = nullptr;
  DeviceAdapter adapter = DeviceAdapter::kDefault;
  bool again = false;  // made again after a loss
  ComPtr<ID3D12Device> device;
  ComPtr<ID3D12CommandQueue> queue;
  ComPtr<ID3D12CommandAllocator> allocator;
  ComPtr<ID3D12GraphicsCommandList> commands;
  ComPtr<ID3D12Fence> fence;
  HANDLE fence_event = nullptr;
  UINT64 fence_value = 0;
  ComPtr<IDXGISwapChain3> swap_chain;
  ComPtr<ID3D12DescriptorHeap> rtv_heap;
  ComPtr<ID3D12DescriptorHeap> srv_heap;
  ComPtr<ID3D12Resource> back_buffers[kBackBuffers];
  D3D12_CPU_DESCRIPTOR_HANDLE back_buffer_views[kBackBuffers] = {};
  ComPtr<ID3D12Resource> banner;
  // The toolkit's drawing and its font atlas.
  std::unique_ptr<ToolkitPipeline> toolkit;
  ComPtr<ID3D12Resource> fonts;
  // A copy of the last frame presented, kept in the copy-source state, for
  // present_again(): the flip model leaves the other buffers' contents
  // undefined after a present.
  ComPtr<ID3D12Resource> last_frame;
  bool has_last_frame = false;
  // The device was removed or reset: nothing drawn on it shows any more.
  bool lost = false;

  ~Device() {
    wait_for_gpu();
    if (fence_event != nullptr) CloseHandle(fence_event);
  }

  // `hr`, noting a lost device: a result that says so, or a failure after
  // which the device reports itself removed.
  HRESULT note(HRESULT hr) {
    if (hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_DEVICE_RESET ||
        (FAILED(hr) && device && FAILED(device->GetDeviceRemovedReason()))) {
      lost = true;
    }
    return hr;
  }

  // Frames are few (the window draws on demand), so each one is finished on
  // the GPU before the next starts: one allocator, no frames in flight. On a
  // removed device the fence reads as complete, so this never hangs there.
  void wait_for_gpu() {
    if (!queue || !fence) return;
    const UINT64 value = ++fence_value;
    if (FAILED(queue->Signal(fence.Get(), value))) return;
    if (fence->GetCompletedValue() < value &&
        SUCCEEDED(fence->SetEventOnCompletion(value, fence_event))) {
      WaitForSingleObject(fence_event, INFINITE);
    }
  }

  HRESULT create_back_buffer_views() {
    const UINT step = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    D3D12_CPU_DESCRIPTOR_HANDLE handle = rtv_heap->GetCPUDescriptorHandleForHeapStart();
    for (UINT i = 0; i < kBackBuffers; ++i) {
      const HRESULT hr = swap_chain->GetBuffer(i, IID_PPV_ARGS(&back_buffers[i]));
      if (FAILED(hr)) return hr;
      device->CreateRenderTargetView(back_buffers[i].Get(), nullptr, handle);
      back_buffer_views[i] = handle;
      handle.ptr += step;
    }
    return S_OK;
  }

  // The copy of the last frame, the back buffers' size; without it (the GPU
  // refused) present_again() does nothing.
  void create_last_frame(UINT width, UINT height) {
    last_frame.Reset();
    has_last_frame = false;
    D3D12_HEAP_PROPERTIES heap = {};
    heap.Type = D3D12_HEAP_TYPE_DEFAULT;
    const D3D12_RESOURCE_DESC desc = picture_desc(width, height);
    if (FAILED(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc,
                                               D3D12_RESOURCE_STATE_COPY_SOURCE, nullptr,
                                               IID_PPV_ARGS(&last_frame)))) {
      last_frame.Reset();
    }
  }

  D3D12_CPU_DESCRIPTOR_HANDLE srv_cpu(UINT index) const {
    D3D12_CPU_DESCRIPTOR_HANDLE handle = srv_heap->GetCPUDescriptorHandleForHeapStart();
    handle.ptr += static_cast<SIZE_T>(index) *
                  device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    return handle;
  }

  D3D12_GPU_DESCRIPTOR_HANDLE srv_gpu(UINT index) const {
    D3D12_GPU_DESCRIPTOR_HANDLE handle = srv_heap->GetGPUDescriptorHandleForHeapStart();
    handle.ptr += static_cast<UINT64>(index) *
                  device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    return handle;
  }

  // `width` x `height` RGBA pixels (rows of width * 4 bytes) as a texture
  // for the pixel shader, in `*out`, with its view in the descriptor
  // `index`; waits for the GPU to have copied them. `made` sees the result
  // of making the texture first (a test build's device faults). The first
  // failure, or S_OK.
  template <typename Made>
  HRESULT upload_picture(UINT width, UINT height, const unsigned char* pixels, UINT index,
                         Made made, ComPtr<ID3D12Resource>* out) {
    D3D12_HEAP_PROPERTIES default_heap = {};
    default_heap.Type = D3D12_HEAP_TYPE_DEFAULT;
    const D3D12_RESOURCE_DESC texture_desc = picture_desc(width, height);
    ComPtr<ID3D12Resource> texture;
    HRESULT hr = made(device->CreateCommittedResource(&default_heap, D3D12_HEAP_FLAG_NONE,
                                                      &texture_desc, D3D12_RESOURCE_STATE_COPY_DEST,
                                                      nullptr, IID_PPV_ARGS(&texture)));
    if (FAILED(hr)) return note(hr);

    const UINT row_bytes = width * 4;
    const UINT pitch = (row_bytes + D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1) &
                       ~(D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1u);
    D3D12_HEAP_PROPERTIES upload_heap = {};
    upload_heap.Type = D3D12_HEAP_TYPE_UPLOAD;
    D3D12_RESOURCE_DESC buffer_desc = {};
    buffer_desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    buffer_desc.Width = static_cast<UINT64>(pitch) * height;
    buffer_desc.Height = 1;
    buffer_desc.DepthOrArraySize = 1;
    buffer_desc.MipLevels = 1;
    buffer_desc.Format = DXGI_FORMAT_UNKNOWN;
    buffer_desc.SampleDesc.Count = 1;
    buffer_desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    ComPtr<ID3D12Resource> staging;
    hr = device->CreateCommittedResource(&upload_heap, D3D12_HEAP_FLAG_NONE, &buffer_desc,
                                         D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                         IID_PPV_ARGS(&staging));
    if (FAILED(hr)) return note(hr);
    void* mapped = nullptr;
    const D3D12_RANGE nothing_read = {0, 0};
    hr = staging->Map(0, &nothing_read, &mapped);
    if (FAILED(hr)) return note(hr);
    for (UINT y = 0; y < height; ++y) {
      std::memcpy(static_cast<unsigned char*>(mapped) + static_cast<size_t>(y) * pitch,
                  pixels + static_cast<size_t>(y) * row_bytes, row_bytes);
    }
    staging->Unmap(0, nullptr);

    D3D12_TEXTURE_COPY_LOCATION source = {};
    source.pResource = staging.Get();
    source.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    source.PlacedFootprint.Footprint.Format = kFormat;
    source.PlacedFootprint.Footprint.Width = width;
    source.PlacedFootprint.Footprint.Height = height;
    source.PlacedFootprint.Footprint.Depth = 1;
    source.PlacedFootprint.Footprint.RowPitch = pitch;
    D3D12_TEXTURE_COPY_LOCATION target = {};
    target.pResource = texture.Get();
    target.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    target.SubresourceIndex = 0;

    hr = allocator->Reset();
    if (SUCCEEDED(hr)) hr = commands->Reset(allocator.Get(), nullptr);
    if (FAILED(hr)) return note(hr);
    commands->CopyTextureRegion(&target, 0, 0, 0, &source, nullptr);
    const D3D12_RESOURCE_BARRIER ready = transition(texture.Get(), D3D12_RESOURCE_STATE_COPY_DEST,
                                                    D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    commands->ResourceBarrier(1, &ready);
    hr = commands->Close();
    if (FAILED(hr)) return note(hr);
    ID3D12CommandList* lists[] = {commands.Get()};
    queue->ExecuteCommandLists(1, lists);
    wait_for_gpu();  // the staging buffer goes away at the end of this scope

    D3D12_SHADER_RESOURCE_VIEW_DESC view = {};
    view.Format = kFormat;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    view.Texture2D.MipLevels = 1;
    device->CreateShaderResourceView(texture.Get(), &view, srv_cpu(index));
    *out = texture;
    return S_OK;
  }
};

MaybeError D3D12Renderer::create(HWND window, std::unique_ptr<D3D12Renderer>* out) {
  std::unique_ptr<D3D12Renderer> renderer(new D3D12Renderer());
  renderer->window_ = window;
  if (auto error = renderer->start()) return error;
  *out = std::move(renderer);
  return std::nullopt;
}

MaybeError D3D12Renderer::start() {
  // Virtual machines, remote sessions and old GPUs have no Direct3D 12
  // hardware device, and some drivers give one that then refuses a
  // pipeline or a swap chain: the WARP software adapter that every Windows
  // 10 and 11 ships draws the window there.
  return create_device_with_fallback([this](DeviceAdapter adapter) { return start_on(adapter); })
      .error;
}

MaybeError D3D12Renderer::start_on(DeviceAdapter adapter) {
  // The old device goes first, and its swap chain with it: the window can
  // have only one.
  d_.reset();
  std::unique_ptr<Device> made;
  MaybeError error = make_device(window_, adapter, again_, &made);
  if (!error) {
    d_ = std::move(made);
    // The toolkit may give draw commands a vertex offset (large meshes).
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    const auto check = [adapter, again = again_](device_faults::Made what, HRESULT result) {
      return device_faults::made(what, result, adapter, again);
    };
    error = ToolkitPipeline::create(d_->device.Get(), kFormat, check, &d_->toolkit);
    if (!error) error = upload_fonts();
    if (!error) start_marks::reached(start_marks::Mark::kFontTextureMade);
  }
  if (error) d_.reset();
  return error;
}

MaybeError D3D12Renderer::make_device(HWND window, DeviceAdapter adapter, bool again,
                                      std::unique_ptr<Device>* out) {
  const auto create_device =
      system_dlls::function<CreateDeviceFunction>(L"d3d12.dll", "D3D12CreateDevice");
  if (create_device == nullptr) return "Direct3D 12 is not available (d3d12.dll)";
  const auto create_factory =
      system_dlls::function<CreateFactoryFunction>(L"dxgi.dll", "CreateDXGIFactory1");
  if (create_factory == nullptr) return "DXGI is not available (dxgi.dll)";

  auto made = std::make_unique<Device>();
  Device& d = *made;
  d.window = window;
  d.adapter = adapter;
  d.again = again;
  auto failed = [](const char* what, HRESULT hr) -> MaybeError {
    return std::string(what) + ": " + hresult_text(hr);
  };

  // CreateDXGIFactory1 makes an IDXGIFactory1; the DXGI 1.4 interface (WARP
  // adapter, swap chains for Direct3D 12) is asked of it.
  ComPtr<IDXGIFactory1> factory1;
  HRESULT hr = create_factory(IID_PPV_ARGS(&factory1));
  ComPtr<IDXGIFactory4> factory;
  if (SUCCEEDED(hr)) hr = factory1.As(&factory);
  if (FAILED(hr)) return failed("the DXGI factory could not be created", hr);

  ComPtr<IDXGIAdapter> warp;
  if (adapter == DeviceAdapter::kWarp) {
    const HRESULT found = device_faults::warp_found(factory->EnumWarpAdapter(IID_PPV_ARGS(&warp)),
                                                    factory.Get(), warp.ReleaseAndGetAddressOf());
    if (FAILED(found)) return hresult_text(found);
  }
  hr = create_device(warp.Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&d.device));
  if (again) hr = device_faults::made_again(hr);
  if (FAILED(hr)) return hresult_text(hr);

  D3D12_COMMAND_QUEUE_DESC queue_desc = {};
  queue_desc.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
  hr = d.device->CreateCommandQueue(&queue_desc, IID_PPV_ARGS(&d.queue));
  if (FAILED(hr)) return failed("the Direct3D 12 command queue could not be created", hr);
  hr = d.device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&d.allocator));
  if (FAILED(hr)) return failed("the Direct3D 12 command allocator could not be created", hr);
  hr = d.device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, d.allocator.Get(), nullptr,
                                   IID_PPV_ARGS(&d.commands));
  if (SUCCEEDED(hr)) hr = d.commands->Close();
  if (FAILED(hr)) return failed("the Direct3D 12 command list could not be created", hr);
  hr = d.device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&d.fence));
  if (FAILED(hr)) return failed("the Direct3D 12 fence could not be created", hr);
  d.fence_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (d.fence_event == nullptr)
    return failed("an event could not be created", HRESULT_FROM_WIN32(GetLastError()));

  D3D12_DESCRIPTOR_HEAP_DESC rtv_desc = {};
  rtv_desc.Type = D3D12_DESCRIPTOR_HEAP_TYPE_RTV;
  rtv_desc.NumDescriptors = kBackBuffers;
  hr = d.device->CreateDescriptorHeap(&rtv_desc, IID_PPV_ARGS(&d.rtv_heap));
  if (FAILED(hr)) return failed("the render target descriptors could not be created", hr);
  D3D12_DESCRIPTOR_HEAP_DESC srv_desc = {};
  srv_desc.Type = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
  srv_desc.NumDescriptors = kDescriptors;
  srv_desc.Flags = D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE;
  hr = d.device->CreateDescriptorHeap(&srv_desc, IID_PPV_ARGS(&d.srv_heap));
  if (FAILED(hr)) return failed("the texture descriptors could not be created", hr);

  // The client area's size, given explicitly: with 0 x 0 ("the window's
  // size") Wine's swap chain on a software Vulkan driver gets buffers that
  // crash the first draw.
  RECT client = {};
  GetClientRect(window, &client);
  DXGI_SWAP_CHAIN_DESC1 chain_desc = {};
  chain_desc.Width = static_cast<UINT>(std::max<LONG>(1, client.right - client.left));
  chain_desc.Height = static_cast<UINT>(std::max<LONG>(1, client.bottom - client.top));
  chain_desc.Format = kFormat;
  chain_desc.SampleDesc.Count = 1;
  chain_desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  chain_desc.BufferCount = kBackBuffers;
  chain_desc.Scaling = DXGI_SCALING_STRETCH;
  chain_desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
  chain_desc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
  ComPtr<IDXGISwapChain1> chain;
  hr = device_faults::made(
      device_faults::Made::kSwapChain,
      factory->CreateSwapChainForHwnd(d.queue.Get(), window, &chain_desc, nullptr, nullptr, &chain),
      adapter, again);
  if (FAILED(hr)) return failed("the swap chain could not be created", hr);
  hr = chain.As(&d.swap_chain);
  if (FAILED(hr)) return failed("the swap chain could not be created", hr);
  // Alt+Enter would switch to full screen: the window has one fixed size.
  factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER);
  hr = d.create_back_buffer_views();
  if (FAILED(hr)) return failed("the swap chain's buffers could not be used", hr);
  d.create_last_frame(chain_desc.Width, chain_desc.Height);
  start_marks::reached(start_marks::Mark::kDeviceMade);
  *out = std::move(made);
  return std::nullopt;
}

D3D12Renderer::~D3D12Renderer() = default;

MaybeError D3D12Renderer::upload_fonts() {
  Device& d = *d_;
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);  // builds the atlas if it is not
  if (pixels == nullptr || width <= 0 || height <= 0) return "the window's fonts are empty";
  ComPtr<ID3D12Resource> texture;
  const HRESULT hr = d.upload_picture(
      static_cast<UINT>(width), static_cast<UINT>(height), pixels, kFontDescriptor,
      [&d](HRESULT made) {
        return device_faults::made(device_faults::Made::kFontTexture, made, d.adapter, d.again);
      },
      &texture);
  if (FAILED(hr)) return "the window's font texture could not be made: " + hresult_text(hr);
  d.fonts = texture;
  atlas.SetTexID(
      reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(d.srv_gpu(kFontDescriptor).ptr)));
  return std::nullopt;
}

std::optional<TextureId> D3D12Renderer::upload(const RgbaImage& image) {
  picture_ = image;
  picture_id_ = upload_to_device(image);
  return picture_id_;
}

std::optional<TextureId> D3D12Renderer::upload_to_device(const RgbaImage& image) {
  if (!d_) return std::nullopt;
  Device& d = *d_;
  if (image.width <= 0 || image.height <= 0) return std::nullopt;
  ComPtr<ID3D12Resource> texture;
  if (FAILED(d.upload_picture(
          static_cast<UINT>(image.width), static_cast<UINT>(image.height), image.pixels.data(),
          kBannerDescriptor, [](HRESULT made) { return made; }, &texture))) {
    return std::nullopt;
  }
  d.banner = texture;
  return static_cast<TextureId>(d.srv_gpu(kBannerDescriptor).ptr);
}

bool D3D12Renderer::device_lost() const { return !d_ || d_->lost; }

MaybeError D3D12Renderer::recreate() {
  picture_id_.reset();
  again_ = true;
  if (auto error = start()) return "the Direct3D 12 device could not be made again: " + *error;
  fonts_stale_ = false;
  if (picture_) picture_id_ = upload_to_device(*picture_);
  return std::nullopt;
}

void D3D12Renderer::new_frame() {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  // The toolkit draws a frame from a built atlas only, device or none.
  if (!atlas.IsBuilt()) atlas.Build();
  if (!fonts_stale_ || !d_ || !d_->toolkit) return;
  fonts_stale_ = false;
  d_->wait_for_gpu();  // the old atlas may still be read
  if (auto error = upload_fonts()) frame_error_ = error;
}

MaybeError D3D12Renderer::render(ImDrawData* draw_data) {
  if (!d_ || !d_->toolkit) return "no Direct3D 12 device";
  if (frame_error_) return std::exchange(frame_error_, std::nullopt);
  Device& d = *d_;
  if (d.lost) return "the Direct3D 12 device was lost";
  HRESULT hr = d.note(d.allocator->Reset());
  if (SUCCEEDED(hr)) hr = d.note(d.commands->Reset(d.allocator.Get(), nullptr));
  if (FAILED(hr)) return "a Direct3D 12 frame could not be started: " + hresult_text(hr);
  const UINT index = d.swap_chain->GetCurrentBackBufferIndex();
  ID3D12Resource* target = d.back_buffers[index].Get();
  const D3D12_RESOURCE_BARRIER to_target =
      transition(target, D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
  d.commands->ResourceBarrier(1, &to_target);
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  d.commands->ClearRenderTargetView(d.back_buffer_views[index], white, 0, nullptr);
  d.commands->OMSetRenderTargets(1, &d.back_buffer_views[index], FALSE, nullptr);
  ID3D12DescriptorHeap* heaps[] = {d.srv_heap.Get()};
  d.commands->SetDescriptorHeaps(1, heaps);
  if (auto error = d.toolkit->record(draw_data, d.commands.Get())) {
    d.commands->Close();
    // A buffer the device refused: out of memory, or a device removed.
    d.note(d.device->GetDeviceRemovedReason());
    return error;
  }
  if (d.last_frame) {
    const D3D12_RESOURCE_BARRIER to_copy[] = {
        transition(target, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE),
        transition(d.last_frame.Get(), D3D12_RESOURCE_STATE_COPY_SOURCE,
                   D3D12_RESOURCE_STATE_COPY_DEST)};
    d.commands->ResourceBarrier(2, to_copy);
    d.commands->CopyResource(d.last_frame.Get(), target);
    const D3D12_RESOURCE_BARRIER copied[] = {
        transition(target, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_PRESENT),
        transition(d.last_frame.Get(), D3D12_RESOURCE_STATE_COPY_DEST,
                   D3D12_RESOURCE_STATE_COPY_SOURCE)};
    d.commands->ResourceBarrier(2, copied);
  } else {
    const D3D12_RESOURCE_BARRIER to_present =
        transition(target, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PRESENT);
    d.commands->ResourceBarrier(1, &to_present);
  }
  hr = d.note(d.commands->Close());
  if (FAILED(hr)) return "a Direct3D 12 frame could not be recorded: " + hresult_text(hr);
  ID3D12CommandList* lists[] = {d.commands.Get()};
  d.queue->ExecuteCommandLists(1, lists);
  hr = d.note(device_faults::presented(d.swap_chain->Present(1, 0)));
  d.wait_for_gpu();
  if (FAILED(hr)) return "the frame could not be presented: " + hresult_text(hr);
  d.has_last_frame = d.last_frame != nullptr;
  return std::nullopt;
}

void D3D12Renderer::present_again() {
  if (!d_) return;
  Device& d = *d_;
  if (!d.has_last_frame || d.lost) return;
  if (FAILED(d.allocator->Reset()) || FAILED(d.commands->Reset(d.allocator.Get(), nullptr))) {
    return;
  }
  ID3D12Resource* target = d.back_buffers[d.swap_chain->GetCurrentBackBufferIndex()].Get();
  const D3D12_RESOURCE_BARRIER to_copy =
      transition(target, D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_COPY_DEST);
  d.commands->ResourceBarrier(1, &to_copy);
  d.commands->CopyResource(target, d.last_frame.Get());
  const D3D12_RESOURCE_BARRIER to_present =
      transition(target, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PRESENT);
  d.commands->ResourceBarrier(1, &to_present);
  if (FAILED(d.commands->Close())) return;
  ID3D12CommandList* lists[] = {d.commands.Get()};
  d.queue->ExecuteCommandLists(1, lists);
  // A failure shows again at the next frame, which reports it.
  d.note(device_faults::presented(d.swap_chain->Present(1, 0)));
  d.wait_for_gpu();
}

MaybeError D3D12Renderer::resize(UINT width, UINT height) {
  if (!d_) return std::nullopt;  // a device made again takes the window's size then
  Device& d = *d_;
  d.wait_for_gpu();
  for (auto& buffer : d.back_buffers) buffer.Reset();
  HRESULT hr = d.note(d.swap_chain->ResizeBuffers(0, width, height, DXGI_FORMAT_UNKNOWN, 0));
  if (SUCCEEDED(hr)) hr = d.create_back_buffer_views();
  if (FAILED(hr)) return "the swap chain could not be resized: " + hresult_text(hr);
  d.create_last_frame(width, height);
  return std::nullopt;
}

void D3D12Renderer::fonts_changed() { fonts_stale_ = true; }

}  // namespace korvel
