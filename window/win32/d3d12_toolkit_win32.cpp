#include "window/win32/d3d12_toolkit_win32.h"

#include <d3dcompiler.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/win32_util.h"
#include "window/win32/start_marks.h"
#include "window/win32/system_dlls.h"

namespace korvel {

using Microsoft::WRL::ComPtr;
using platform::hresult_text;
using platform::MaybeError;

namespace {

// d3d12.dll's, called by address: the program names no Direct3D DLL in its
// imports (window/win32/system_dlls.h).
using SerializeRootSignatureFunction = HRESULT(WINAPI*)(const D3D12_ROOT_SIGNATURE_DESC*,
                                                        D3D_ROOT_SIGNATURE_VERSION, ID3DBlob**,
                                                        ID3DBlob**);

// The toolkit's vertices carry a position in pixels, a texture coordinate
// and a colour; a pixel is the vertex's colour times the texture's there,
// the font atlas's white texel making plain fills. The projection maps the
// frame's display rectangle onto the render target.
constexpr const char* kShaders = R"(
cbuffer Frame : register(b0) { float4x4 projection; };
struct VertexIn { float2 position : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
struct PixelIn { float4 position : SV_POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
PixelIn vertex_main(VertexIn v) {
  PixelIn p;
  p.position = mul(projection, float4(v.position, 0.0, 1.0));
  p.colour = v.colour;
  p.uv = v.uv;
  return p;
}
SamplerState linear_clamped : register(s0);
Texture2D picture : register(t0);
float4 pixel_main(PixelIn p) : SV_Target { return p.colour * picture.Sample(linear_clamped, p.uv); }
)";

// Root parameters: the projection as 16 constants of the vertex shader (b0),
// and one texture of the pixel shader (t0).
constexpr UINT kProjectionParameter = 0;
constexpr UINT kPictureParameter = 1;

// Spare room when a buffer grows, in vertices and indices: a frame that gains
// a few does not make the buffers again.
constexpr int kSpareVertices = 5000;
constexpr int kSpareIndices = 10000;

MaybeError failed(const char* what, HRESULT hr) {
  return std::string(what) + ": " + hresult_text(hr);
}

MaybeError compile(pD3DCompile compiler, const char* entry, const char* target,
                   ComPtr<ID3DBlob>* out) {
  ComPtr<ID3DBlob> errors;
  const HRESULT hr = compiler(kShaders, std::strlen(kShaders), nullptr, nullptr, nullptr, entry,
                              target, 0, 0, &*out, &errors);
  if (FAILED(hr)) return failed("the window's shaders could not be compiled", hr);
  return std::nullopt;
}

}  // namespace

MaybeError ToolkitPipeline::create(ID3D12Device* device, DXGI_FORMAT format, const Check& check,
                                   std::unique_ptr<ToolkitPipeline>* out) {
  std::unique_ptr<ToolkitPipeline> made(new ToolkitPipeline());
  made->device_ = device;

  D3D12_DESCRIPTOR_RANGE picture_range = {};
  picture_range.RangeType = D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
  picture_range.NumDescriptors = 1;
  D3D12_ROOT_PARAMETER parameters[2] = {};
  parameters[kProjectionParameter].ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
  parameters[kProjectionParameter].Constants.Num32BitValues = 16;
  parameters[kProjectionParameter].ShaderVisibility = D3D12_SHADER_VISIBILITY_VERTEX;
  parameters[kPictureParameter].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
  parameters[kPictureParameter].DescriptorTable.NumDescriptorRanges = 1;
  parameters[kPictureParameter].DescriptorTable.pDescriptorRanges = &picture_range;
  parameters[kPictureParameter].ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
  // Linear filtering, edges clamped, no mipmaps: the font atlas and the
  // banner alike.
  D3D12_STATIC_SAMPLER_DESC sampler = {};
  sampler.Filter = D3D12_FILTER_MIN_MAG_MIP_LINEAR;
  sampler.AddressU = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
  sampler.AddressV = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
  sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
  sampler.ComparisonFunc = D3D12_COMPARISON_FUNC_ALWAYS;
  sampler.BorderColor = D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK;
  sampler.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
  D3D12_ROOT_SIGNATURE_DESC signature = {};
  signature.NumParameters = 2;
  signature.pParameters = parameters;
  signature.NumStaticSamplers = 1;
  signature.pStaticSamplers = &sampler;
  signature.Flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |
                    D3D12_ROOT_SIGNATURE_FLAG_DENY_HULL_SHADER_ROOT_ACCESS |
                    D3D12_ROOT_SIGNATURE_FLAG_DENY_DOMAIN_SHADER_ROOT_ACCESS |
                    D3D12_ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS;
  const auto serialize = system_dlls::function<SerializeRootSignatureFunction>(
      L"d3d12.dll", "D3D12SerializeRootSignature");
  if (serialize == nullptr) return "Direct3D 12 is not available (d3d12.dll)";
  ComPtr<ID3DBlob> serialized;
  HRESULT hr = serialize(&signature, D3D_ROOT_SIGNATURE_VERSION_1, &serialized, nullptr);
  if (SUCCEEDED(hr)) {
    hr = check(
        device_faults::Made::kRootSignature,
        device->CreateRootSignature(0, serialized->GetBufferPointer(), serialized->GetBufferSize(),
                                    IID_PPV_ARGS(&made->root_signature_)));
  }
  if (FAILED(hr)) return failed("the window's root signature could not be made", hr);

  const auto compiler = system_dlls::function<pD3DCompile>(L"d3dcompiler_47.dll", "D3DCompile");
  if (compiler == nullptr) {
    return "the window's shaders could not be prepared (d3dcompiler_47.dll is missing)";
  }
  ComPtr<ID3DBlob> vertex_shader;
  ComPtr<ID3DBlob> pixel_shader;
  if (auto error = compile(compiler, "vertex_main", "vs_5_0", &vertex_shader)) return error;
  if (auto error = compile(compiler, "pixel_main", "ps_5_0", &pixel_shader)) return error;
  start_marks::reached(start_marks::Mark::kShadersCompiled);

  const D3D12_INPUT_ELEMENT_DESC layout[] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(ImDrawVert, pos),
       D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
      {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(ImDrawVert, uv),
       D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
      {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(ImDrawVert, col),
       D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
  };
  D3D12_GRAPHICS_PIPELINE_STATE_DESC pipeline = {};
  pipeline.pRootSignature = made->root_signature_.Get();
  pipeline.VS = {vertex_shader->GetBufferPointer(), vertex_shader->GetBufferSize()};
  pipeline.PS = {pixel_shader->GetBufferPointer(), pixel_shader->GetBufferSize()};
  pipeline.InputLayout = {layout, 3};
  pipeline.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
  pipeline.SampleMask = UINT_MAX;
  pipeline.SampleDesc.Count = 1;
  pipeline.NumRenderTargets = 1;
  pipeline.RTVFormats[0] = format;
  // Straight alpha over what is drawn below; the target's alpha keeps
  // coverage.
  D3D12_RENDER_TARGET_BLEND_DESC& blend = pipeline.BlendState.RenderTarget[0];
  blend.BlendEnable = TRUE;
  blend.SrcBlend = D3D12_BLEND_SRC_ALPHA;
  blend.DestBlend = D3D12_BLEND_INV_SRC_ALPHA;
  blend.BlendOp = D3D12_BLEND_OP_ADD;
  blend.SrcBlendAlpha = D3D12_BLEND_ONE;
  blend.DestBlendAlpha = D3D12_BLEND_INV_SRC_ALPHA;
  blend.BlendOpAlpha = D3D12_BLEND_OP_ADD;
  blend.RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
  pipeline.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
  pipeline.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
  pipeline.RasterizerState.DepthClipEnable = TRUE;
  pipeline.DepthStencilState.DepthEnable = FALSE;
  pipeline.DepthStencilState.StencilEnable = FALSE;
  hr = check(device_faults::Made::kPipeline,
             device->CreateGraphicsPipelineState(&pipeline, IID_PPV_ARGS(&made->pipeline_)));
  if (FAILED(hr)) return failed("the window's drawing pipeline could not be made", hr);
  start_marks::reached(start_marks::Mark::kPipelineMade);
  *out = std::move(made);
  return std::nullopt;
}

MaybeError ToolkitPipeline::make_room(ComPtr<ID3D12Resource>* buffer, int* capacity, int count,
                                      int spare, UINT item) {
  if (*buffer && *capacity >= count) return std::nullopt;
  buffer->Reset();
  *capacity = 0;
  D3D12_HEAP_PROPERTIES heap = {};
  heap.Type = D3D12_HEAP_TYPE_UPLOAD;
  D3D12_RESOURCE_DESC desc = {};
  desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
  desc.Width = static_cast<UINT64>(count + spare) * item;
  desc.Height = 1;
  desc.DepthOrArraySize = 1;
  desc.MipLevels = 1;
  desc.Format = DXGI_FORMAT_UNKNOWN;
  desc.SampleDesc.Count = 1;
  desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
  const HRESULT hr = device_->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc,
                                                      D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                                      IID_PPV_ARGS(&*buffer));
  if (FAILED(hr)) {
    buffer->Reset();
    return failed("the window's vertex buffers could not be made", hr);
  }
  *capacity = count + spare;
  return std::nullopt;
}

MaybeError ToolkitPipeline::record(ImDrawData* data, ID3D12GraphicsCommandList* commands) {
  const float width = data->DisplaySize.x;
  const float height = data->DisplaySize.y;
  if (width <= 0.0f || height <= 0.0f || data->TotalVtxCount == 0) return std::nullopt;
  if (auto error = make_room(&vertices_, &vertex_capacity_, data->TotalVtxCount, kSpareVertices,
                             sizeof(ImDrawVert))) {
    return error;
  }
  if (auto error = make_room(&indices_, &index_capacity_, data->TotalIdxCount, kSpareIndices,
                             sizeof(ImDrawIdx))) {
    return error;
  }

  // The frame's vertices and indices, every list after the one before.
  const D3D12_RANGE nothing_read = {0, 0};
  void* vertex_memory = nullptr;
  HRESULT hr = vertices_->Map(0, &nothing_read, &vertex_memory);
  if (FAILED(hr)) return failed("the window's vertex buffers could not be written", hr);
  void* index_memory = nullptr;
  hr = indices_->Map(0, &nothing_read, &index_memory);
  if (FAILED(hr)) {
    vertices_->Unmap(0, nullptr);
    return failed("the window's vertex buffers could not be written", hr);
  }
  auto* vertex_out = static_cast<ImDrawVert*>(vertex_memory);
  auto* index_out = static_cast<ImDrawIdx*>(index_memory);
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    std::memcpy(vertex_out, list->VtxBuffer.Data, list->VtxBuffer.Size * sizeof(ImDrawVert));
    std::memcpy(index_out, list->IdxBuffer.Data, list->IdxBuffer.Size * sizeof(ImDrawIdx));
    vertex_out += list->VtxBuffer.Size;
    index_out += list->IdxBuffer.Size;
  }
  vertices_->Unmap(0, nullptr);
  indices_->Unmap(0, nullptr);

  // Display pixels to clip space, as a column-major matrix (HLSL's default
  // packing): x from [left, right] to [-1, 1], y from [top, bottom] to
  // [1, -1], depth 0.5.
  const float left = data->DisplayPos.x;
  const float right = left + width;
  const float top = data->DisplayPos.y;
  const float bottom = top + height;
  const float projection[16] = {2.0f / (right - left),
                                0.0f,
                                0.0f,
                                0.0f,
                                0.0f,
                                2.0f / (top - bottom),
                                0.0f,
                                0.0f,
                                0.0f,
                                0.0f,
                                0.5f,
                                0.0f,
                                (right + left) / (left - right),
                                (top + bottom) / (bottom - top),
                                0.5f,
                                1.0f};

  const auto set_state = [&] {
    D3D12_VIEWPORT viewport = {0.0f, 0.0f, width, height, 0.0f, 1.0f};
    commands->RSSetViewports(1, &viewport);
    D3D12_VERTEX_BUFFER_VIEW vertex_view = {};
    vertex_view.BufferLocation = vertices_->GetGPUVirtualAddress();
    vertex_view.SizeInBytes = static_cast<UINT>(vertex_capacity_ * sizeof(ImDrawVert));
    vertex_view.StrideInBytes = sizeof(ImDrawVert);
    commands->IASetVertexBuffers(0, 1, &vertex_view);
    D3D12_INDEX_BUFFER_VIEW index_view = {};
    index_view.BufferLocation = indices_->GetGPUVirtualAddress();
    index_view.SizeInBytes = static_cast<UINT>(index_capacity_ * sizeof(ImDrawIdx));
    index_view.Format = sizeof(ImDrawIdx) == 2 ? DXGI_FORMAT_R16_UINT : DXGI_FORMAT_R32_UINT;
    commands->IASetIndexBuffer(&index_view);
    commands->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    commands->SetPipelineState(pipeline_.Get());
    commands->SetGraphicsRootSignature(root_signature_.Get());
    commands->SetGraphicsRoot32BitConstants(kProjectionParameter, 16, projection, 0);
    const float blend_factor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    commands->OMSetBlendFactor(blend_factor);
  };
  set_state();

  int vertex_base = 0;
  int index_base = 0;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    for (const ImDrawCmd& command : list->CmdBuffer) {
      if (command.UserCallback != nullptr) {
        if (command.UserCallback == ImDrawCallback_ResetRenderState) {
          set_state();
        } else {
          command.UserCallback(list, &command);
        }
        continue;
      }
      // The command's clip rectangle, in the target's pixels and within it.
      const float x0 = std::max(0.0f, command.ClipRect.x - left);
      const float y0 = std::max(0.0f, command.ClipRect.y - top);
      const float x1 = std::min(width, command.ClipRect.z - left);
      const float y1 = std::min(height, command.ClipRect.w - top);
      if (x1 <= x0 || y1 <= y0) continue;
      const D3D12_RECT scissor = {static_cast<LONG>(x0), static_cast<LONG>(y0),
                                  static_cast<LONG>(x1), static_cast<LONG>(y1)};
      D3D12_GPU_DESCRIPTOR_HANDLE picture = {};
      picture.ptr = static_cast<UINT64>(reinterpret_cast<std::uintptr_t>(command.GetTexID()));
      commands->SetGraphicsRootDescriptorTable(kPictureParameter, picture);
      commands->RSSetScissorRects(1, &scissor);
      commands->DrawIndexedInstanced(command.ElemCount, 1, command.IdxOffset + index_base,
                                     static_cast<INT>(command.VtxOffset) + vertex_base, 0);
    }
    vertex_base += list->VtxBuffer.Size;
    index_base += list->IdxBuffer.Size;
  }
  return std::nullopt;
}

}  // namespace korvel
