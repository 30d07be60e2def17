// Windows only. Draws the GUI toolkit's frames into a window with Direct3D 12
// (window/win32/d3d12_toolkit_win32.h), and makes the textures the window
// shows: the toolkit's font atlas and the banner.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "imgui.h"
#include "platform/error.h"
#include "window/state/device_fallback.h"
#include "window/state/installer_app.h"
#include "window/text_and_pictures/png_image.h"

namespace korvel {

class D3D12Renderer {
 public:
  // Everything the window is drawn with, in `*out`: the device, its queue
  // and swap chain, the toolkit's pipeline and the font atlas as a texture.
  // The GUI context must exist, its fonts added. Made on the default
  // adapter; when the device cannot be made there, or refuses any of the
  // rest, all of it is made again on the WARP software adapter. On failure
  // says what failed, on both.
  static platform::MaybeError create(HWND window, std::unique_ptr<D3D12Renderer>* out);

  // Waits for the GPU, then releases everything.
  ~D3D12Renderer();

  D3D12Renderer(const D3D12Renderer&) = delete;
  D3D12Renderer& operator=(const D3D12Renderer&) = delete;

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

  // After a loss: makes everything again as create() does, for the same
  // window, and the uploaded picture (under a new id: picture()). On failure
  // says why, and the renderer has no device: drawing fails and the other
  // calls do nothing.
  platform::MaybeError recreate();

  // Before ImGui::NewFrame(): a font atlas that changed is built and made
  // into the texture again (a failure comes with the next render()).
  void new_frame();

  // Draws the frame's draw data on white and presents it. Fails when the
  // device is lost (see device_lost()), when the device refuses what the
  // frame needs, or when presenting fails.
  platform::MaybeError render(ImDrawData* draw_data);

  // Presents the last frame drawn again, for a window that must repaint
  // while no new frame can be drawn (a modal dialog holds the frame up).
  // Does nothing before the first frame.
  void present_again();

  // The window's client area is now `width` x `height` pixels.
  platform::MaybeError resize(UINT width, UINT height);

  // The font atlas was rebuilt (new scale, new letters): it is made into
  // the texture again at the next frame.
  void fonts_changed();

 private:
  D3D12Renderer() = default;
  struct Device;
  static platform::MaybeError make_device(HWND window, DeviceAdapter adapter, bool again,
                                          std::unique_ptr<Device>* out);
  // Everything on `adapter`, in d_; none there on failure.
  platform::MaybeError start_on(DeviceAdapter adapter);
  // start_on() the default adapter, then WARP.
  platform::MaybeError start();
  std::optional<TextureId> upload_to_device(const RgbaImage& image);
  platform::MaybeError upload_fonts();

  HWND window_ = nullptr;
  bool again_ = false;                // the device was made again after a loss
  bool fonts_stale_ = false;          // the atlas changed since its texture was made
  platform::MaybeError frame_error_;  // what went wrong before the frame
  std::optional<RgbaImage> picture_;
  std::optional<TextureId> picture_id_;
  std::unique_ptr<Device> d_;  // none after a failed recreate()
};

}  // namespace korvel
