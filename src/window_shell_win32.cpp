// Windowed mode on Windows: the installer window in a fixed-size Win32 window
// drawn with Direct3D 12. Set-up, then the frame loop, then the shut-down in
// reverse order.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <objbase.h>

#include "imgui.h"
#include "imgui_impl_win32.h"
#include "platform/dialog.h"
#include "platform/env.h"
#include "platform/win32_util.h"
#include "src/services.h"
#include "src/window_session.h"
#include "src/window_shell.h"
#include "window/state/taskbar.h"
#include "window/state/title_and_size.h"
#include "window/ui/embedded_assets.h"
#include "window/ui/look.h"
#include "window/ui/png_image.h"
#include "window/win32/accessible_win32.h"
#include "window/win32/d3d12_renderer.h"
#include "window/win32/native_window_win32.h"
#include "window/win32/single_window_win32.h"
#include "window/win32/system_dlls.h"
#include "window/win32/taskbar_button_win32.h"

namespace {

constexpr float kDefaultDpi = 96.0f;

constexpr const char* kCannotOpenText = "La fenêtre d'installation ne peut pas s'afficher.";

// Why the window cannot run: the "Error:" line on standard error for a
// caller that redirected it, and a box titled like the window for a user who
// double-clicked the installer, who sees no standard error. The box waits
// for "OK"; the window itself is never shown once this happens.
int fail(std::string_view description) {
  platform::write_stderr("Error: " + std::string(description) + "\n");
  const std::string text = std::string(kCannotOpenText) + "\n\n" + std::string(description);
  const auto wide_text = platform::win32::widen(text);
  const auto wide_title = platform::win32::widen(title_and_size::window_title());
  if (wide_text && wide_title) {
    MessageBoxW(nullptr, wide_text->c_str(), wide_title->c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }
  return 1;
}

// A single-threaded COM apartment on the GUI thread for the window's life:
// the taskbar button and the folder dialog are COM objects.
struct ComApartment {
  bool entered =
      SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  ~ComApartment() {
    if (entered) CoUninitialize();
  }
};

// The GUI context and its Win32 back-end, released after the renderer (whose
// back-end needs the context) and before the window.
struct GuiContext {
  bool win32_backend = false;
  ~GuiContext() {
    if (win32_backend) ImGui_ImplWin32_Shutdown();
    if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
  }
};

// The Win32 side of the session: the native window, the Direct3D 12
// renderer, and what follows each frame on Windows (screen readers, the
// taskbar button).
class Win32Shell final : public WindowShell {
 public:
  Win32Shell(NativeWindow& window, D3D12Renderer& renderer)
      : window_(window), renderer_(renderer), taskbar_(window.handle()) {}

  // Once the session exists: what the screen readers and the taskbar read.
  void attach(InstallerApp& app, WindowAccessibility& accessibility) {
    app_ = &app;
    accessibility_ = &accessibility;
  }

  void begin_frame() override {
    renderer_.new_frame();
    ImGui_ImplWin32_NewFrame();
    // A frame can be held up by the folder dialog, whose message loop then
    // runs the window's: the window shows its last picture meanwhile.
    window_.set_painter([this] { renderer_.present_again(); });
  }
  platform::MaybeError present(ImDrawData* data) override {
    window_.set_painter(nullptr);
    if (lost_) return std::nullopt;  // nothing can be drawn any more
    platform::MaybeError error = renderer_.render(data);
    if (error && renderer_.device_lost()) return after_device_loss(*error);
    return error;
  }
  void frame_shown() override {
    accessibility_->frame_drawn();
    report_to_taskbar();
  }
  void fonts_changed() override { renderer_.fonts_changed(); }
  void show() override { window_.show(); }

  platform::MaybeError take_events(FramePacing& pacing, bool& closing) override {
    // A device lost for good ends the window, but never under a running
    // installation: the worker may be in the middle of a file.
    if (lost_ && !std::holds_alternative<Installing>(app_->stage)) return lost_;
    window_.take_messages(pacing);
    const NativeWindow::Events events = window_.take_events();
    if (events.close && !lost_) {
      closing = true;
      return std::nullopt;
    }
    if (events.taskbar_button_created) {
      taskbar_.connect();
      taskbar_report_.button_created();
      report_to_taskbar();
    }
    if (events.new_dpi) {
      look::apply(static_cast<float>(*events.new_dpi) / kDefaultDpi);
      renderer_.fonts_changed();
    }
    if (events.new_size && !lost_) {
      platform::MaybeError error =
          renderer_.resize(events.new_size->first, events.new_size->second);
      if (error && renderer_.device_lost()) return after_device_loss(*error);
      return error;
    }
    return std::nullopt;
  }
  void frame_done() override { window_.release_held(); }
  void state_stepped() override { report_to_taskbar(); }
  void wait(std::optional<FrameScheduler::Clock::duration> limit) override { window_.wait(limit); }
  void request_close() override { window_.request_close(); }

 private:
  // The device was lost (`what` failed on it). The device and everything on
  // it are made again and the window goes on drawing, from a new frame: the
  // one that met the loss never reached the screen. When they cannot be made
  // again, nothing more is drawn and the failure waits in lost_ for a
  // running installation to end (take_events).
  platform::MaybeError after_device_loss(const std::string& what) {
    if (auto error = renderer_.recreate()) {
      lost_ = what + "; " + *error;
      return std::nullopt;
    }
    app_->logo = renderer_.picture();
    InvalidateRect(window_.handle(), nullptr, FALSE);
    return std::nullopt;
  }

  // After each state step, drawn or not: the taskbar button follows the
  // installation.
  void report_to_taskbar() {
    const TaskbarReport::Changes changes =
        taskbar_report_.after_step(*app_, window_.is_foreground());
    if (changes.show) taskbar_.show(*changes.show);
    if (changes.flash) window_.flash();
  }

  NativeWindow& window_;
  D3D12Renderer& renderer_;
  TaskbarButton taskbar_;
  TaskbarReport taskbar_report_;
  InstallerApp* app_ = nullptr;
  WindowAccessibility* accessibility_ = nullptr;
  platform::MaybeError lost_;  // why the device is gone for good
};

}  // namespace

int run_window() {
  // Another installer's window is open: it was brought to the front instead.
  SingleWindow single;
  if (!single.claim()) return 0;

  ComApartment com;
  std::unique_ptr<NativeWindow> window;
  if (auto error = NativeWindow::create(&window)) return fail(*error);
  GuiContext gui;
  std::unique_ptr<D3D12Renderer> renderer;
  if (auto error = D3D12Renderer::create(window->handle(), &renderer)) return fail(*error);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  look::apply(window->scale());
  gui.win32_backend = ImGui_ImplWin32_Init(window->handle());
  if (!gui.win32_backend) return fail("the window's input could not be set up");
  if (auto error = renderer->start_toolkit()) return fail(*error);

  std::optional<TextureId> logo;
  if (std::optional<RgbaImage> banner = decode_png_rgba(embedded_assets::banner_png())) {
    logo = renderer->upload(*banner);
  }
  NativeWindow* const native = window.get();
  WindowServices services = real_window_services();
  // The folder dialog is modal to the window: the window takes no input
  // while it is open, and the dialog stays in front of it.
  services.pick_folder = [native](const std::string& title, const std::string& start) {
    return platform::pick_folder(title, start, native->handle());
  };
  Win32Shell shell(*window, *renderer);
  WindowSession session(shell, logo, std::move(services),
                        static_cast<double>(GetDoubleClickTime()) / 1000.0,
                        [native] { native->wake(); });
  // Screen readers read the last frame's controls; what they ask for wakes
  // the loop, and the next frame carries it out.
  WindowAccessibility accessibility(window->handle(), session.controls(),
                                    [&session] { session.scheduler().request_repaint(); });
  window->set_accessibility(&accessibility);
  struct Unset {
    NativeWindow& window;
    ~Unset() { window.set_accessibility(nullptr); }
  } unset{*window};
  shell.attach(session.app(), accessibility);

  if (auto error = session.run()) return fail(*error);
  return 0;
}
