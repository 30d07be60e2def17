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
  // mipmaps); none when the GPU refuses it. One texture at most; the picture
  // is kept, to be made again with the device.
  std::optional<TextureId> upload(const RgbaImage& image);

  // The uploaded picture's texture now: it changes when the device is made
  // again. None when there is none.
  std::optional<TextureId> picture() const { return picture_id_; }

  // Whether the device is lost: removed or reset (a graphics driver updated
  // or restarted, a GPU that hung or was taken out). Drawing then fails
  // until recreate() succeeds.
  bool device_lost() const;

  // After a loss: makes the device and everything on it again for the same
  // window, the toolkit's back-end objects and the uploaded picture (under a
  // new id: picture()) included. On failure says why, and the renderer has
  // no device: drawing fails and the other calls do nothing.
  platform::MaybeError recreate();

  // Before ImGui::NewFrame().
  void new_frame();

  // Draws the frame's draw data on white and presents it. Fails when the
  // device is lost (see device_lost()) or presenting fails.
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
  static platform::MaybeError make_device(HWND window, bool again, std::unique_ptr<Device>* out);
  std::optional<TextureId> upload_to_device(const RgbaImage& image);

  HWND window_ = nullptr;
  bool backend_wanted_ = false;  // start_toolkit_backend() was asked for
  std::optional<RgbaImage> picture_;
  std::optional<TextureId> picture_id_;
  std::unique_ptr<Device> d_;  // none after a failed recreate()
};
