// Windows only. Draws the GUI toolkit's frames into a window with Direct3D 12
// through Dear ImGui's Direct3D 12 back-end, and makes the textures the
// window shows (the banner).
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "imgui.h"
#include "platform/error.h"
#include "window/state/installer_app.h"
#include "window/ui/png_image.h"

class D3D12Renderer {
 public:
  // The device, queue and swap chain for `window`, in `*out`; on failure says
  // what failed.
  static platform::MaybeError create(HWND window, std::unique_ptr<D3D12Renderer>* out);

  // Waits for the GPU, then releases everything, the toolkit's back-end
  // included (the GUI context must still exist).
  ~D3D12Renderer();

  D3D12Renderer(const D3D12Renderer&) = delete;
  D3D12Renderer& operator=(const D3D12Renderer&) = delete;

  // Starts the toolkit's Direct3D 12 back-end on this device; the GUI
  // context must exist.
  platform::MaybeError start_toolkit_backend();

  // An RGBA picture as a texture the toolkit can draw (linear filtering, no
  // mipmaps); none when the GPU refuses it. One texture at most.
  std::optional<TextureId> upload(const RgbaImage& image);

  // Before ImGui::NewFrame().
  void new_frame();

  // Draws the frame's draw data on white and presents it. Fails when the
  // device is lost or presenting fails.
  platform::MaybeError render(ImDrawData* draw_data);

  // Presents the last frame drawn again, for a window that must repaint
  // while no new frame can be drawn (a modal dialog holds the frame up).
  // Does nothing before the first frame.
  void present_again();

  // The window's client area is now `width` x `height` pixels.
  platform::MaybeError resize(UINT width, UINT height);

  // The font atlas was rebuilt (new scale): the back-end uploads it again
  // at the next frame.
  void fonts_changed();

 private:
  D3D12Renderer() = default;
  struct Device;
  std::unique_ptr<Device> d_;
};
