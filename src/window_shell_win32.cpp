// Windowed mode on Windows: the installer window in a fixed-size Win32 window
// drawn with Direct3D 12. Set-up, then the frame loop, then the shut-down in
// reverse order.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <objbase.h>

#include "imgui.h"
#include "imgui_impl_win32.h"
#include "package_info.h"
#include "platform/dialog.h"
#include "platform/env.h"
#include "platform/win32_util.h"
#include "src/services.h"
#include "src/window_shell.h"
#include "window/accessible_win32.h"
#include "window/d3d12_renderer.h"
#include "window/embedded_assets.h"
#include "window/frame.h"
#include "window/frame_pacing.h"
#include "window/frame_scheduler.h"
#include "window/glyph_coverage.h"
#include "window/identity.h"
#include "window/installer_app.h"
#include "window/look.h"
#include "window/native_window_win32.h"
#include "window/page_controls.h"
#include "window/png_image.h"
#include "window/single_window_win32.h"
#include "window/system_dlls.h"
#include "window/taskbar.h"
#include "window/taskbar_button_win32.h"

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
  const auto wide_title = platform::win32::widen(identity::window_title());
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
  if (auto error = renderer->start_toolkit_backend()) return fail(*error);

  std::optional<TextureId> logo;
  if (std::optional<RgbaImage> banner = decode_png_rgba(embedded_assets::banner_png())) {
    logo = renderer->upload(*banner);
  }
  InstallerApp app(logo, kPackageTotalBytes);
  NativeWindow* const native = window.get();
  WindowServices services = real_window_services();
  // The folder dialog is modal to the window: the window takes no input
  // while it is open, and the dialog stays in front of it.
  services.pick_folder = [native](const std::string& title, const std::string& start) {
    return platform::pick_folder(title, start, native->handle());
  };
  const auto scheduler = std::make_shared<FrameScheduler>([native] { native->wake(); });
  // A worker may outlive the window and keep asking for frames.
  struct Detach {
    FrameScheduler& scheduler;
    ~Detach() { scheduler.detach(); }
  } detach{*scheduler};
  FramePacing pacing(scheduler);
  PageControls controls(static_cast<double>(GetDoubleClickTime()) / 1000.0);
  // Screen readers read the last frame's controls; what they ask for wakes
  // the loop, and the next frame carries it out.
  WindowAccessibility accessibility(window->handle(), controls,
                                    [&scheduler = *scheduler] { scheduler.request_repaint(); });
  window->set_accessibility(&accessibility);
  struct Unset {
    NativeWindow& window;
    ~Unset() { window.set_accessibility(nullptr); }
  } unset{*window};
  const CloseRequest close = [native] { native->request_close(); };
  TaskbarButton taskbar(window->handle());
  TaskbarReport taskbar_report;

  // After each state step, drawn or not: the taskbar button follows the
  // installation.
  auto report_to_taskbar = [&] {
    const TaskbarReport::Changes changes = taskbar_report.after_step(app, window->is_foreground());
    if (changes.show) taskbar.show(*changes.show);
    if (changes.flash) window->flash();
  };

  auto draw_frame = [&]() -> platform::MaybeError {
    renderer->new_frame();
    ImGui_ImplWin32_NewFrame();
    ImGui::NewFrame();
    {
      // A frame can be held up by the folder dialog, whose message loop then
      // runs the window's: the window shows its last picture meanwhile.
      window->set_painter([&renderer] { renderer->present_again(); });
      run_frame(app, controls, scheduler, close, services);
      window->set_painter(nullptr);
    }
    ImGui::Render();
    if (auto error = renderer->render(ImGui::GetDrawData())) return error;
    accessibility.frame_drawn();
    report_to_taskbar();
    // Letters the frame showed for the first time (a folder typed or picked,
    // a system message) join the font atlas now; the next frame draws them.
    if (look::cover(outside_texts(app))) {
      renderer->fonts_changed();
      scheduler->request_repaint();
    }
    return std::nullopt;
  };

  for (int i = 0; i < FramePacing::kFramesBeforeShowing; ++i) {
    if (auto error = draw_frame()) return fail(*error);
  }
  window->show();

  for (;;) {
    window->take_messages(pacing);
    const NativeWindow::Events events = window->take_events();
    if (events.close) break;
    if (events.taskbar_button_created) {
      taskbar.connect();
      taskbar_report.button_created();
      report_to_taskbar();
    }
    if (events.new_dpi) {
      look::apply(static_cast<float>(*events.new_dpi) / kDefaultDpi);
      renderer->fonts_changed();
    }
    if (events.new_size) {
      if (auto error = renderer->resize(events.new_size->first, events.new_size->second)) {
        return fail(*error);
      }
    }
    const FramePacing::Work work = pacing.next(FrameScheduler::Clock::now());
    if (work == FramePacing::Work::kDraw) {
      if (auto error = draw_frame()) return fail(*error);
      pacing.frame_drawn();
      window->release_held();
      continue;
    }
    if (work == FramePacing::Work::kStateStep) {
      collect_outcome(app, *scheduler);
      report_to_taskbar();
      continue;
    }
    window->wait(pacing.idle_wait(FrameScheduler::Clock::now()));
  }
  return 0;
}
