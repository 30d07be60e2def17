// Windowed mode on Windows: a Win32 window drawn with Direct3D 12. Set-up,
// then the frame loop, then the shut-down in reverse order.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <objbase.h>

#include "engine/window_texts.h"
#include "imgui.h"
#include "imgui_impl_win32.h"
#include "platform/dialog.h"
#include "platform/env.h"
#include "platform/win32_util.h"
#include "platform/window_station.h"
#include "src/services.h"
#include "src/window_session.h"
#include "src/window_shell.h"
#include "window/state/taskbar.h"
#include "window/state/title_and_size.h"
#include "window/state/window_failure.h"
#include "window/text_and_pictures/embedded_assets.h"
#include "window/text_and_pictures/png_image.h"
#include "window/ui/look.h"
#include "window/win32/accessible_win32.h"
#include "window/win32/d3d12_renderer.h"
#include "window/win32/native_window_win32.h"
#include "window/win32/single_window_win32.h"
#include "window/win32/start_marks.h"
#include "window/win32/system_dlls.h"
#include "window/win32/system_view.h"
#include "window/win32/taskbar_button_win32.h"

namespace korvel {

namespace {

constexpr float kDefaultDpi = 96.0f;

// Tells the person who started the installer what became of the window, in
// a box titled like the window (a double-clicked installer has no visible
// standard error), after the technical detail went to standard error as an
// "Error: " line for a caller that redirected it. The box waits for "OK".
// Returns the exit status.
int report(const window_failure::Report& report, std::string_view detail) {
  platform::write_stderr("Error: " + std::string(detail) + "\n");
  const auto wide_text = platform::win32::widen(report.text);
  const auto wide_title = platform::win32::widen(title_and_size::window_title());
  if (wide_text && wide_title) {
    const UINT icon = report.status == 0 ? MB_ICONWARNING : MB_ICONERROR;
    MessageBoxW(nullptr, wide_text->c_str(), wide_title->c_str(), MB_OK | icon | MB_SETFOREGROUND);
  }
  return report.status;
}

// The system's colour pairs when it asks every window to use them (high
// contrast on, SPI_GETHIGHCONTRAST), none otherwise.
std::optional<look::SystemColours> contrast_colours() {
  HIGHCONTRASTW setting = {};
  setting.cbSize = sizeof setting;
  const bool on = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof setting, &setting, 0) &&
                  (setting.dwFlags & HCF_HIGHCONTRASTON) != 0;
  if (!system_view::high_contrast(on)) return std::nullopt;
  const auto colour = [](int index) {
    const COLORREF c = GetSysColor(index);
    return (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
  };
  look::SystemColours colours;
  colours.window = colour(COLOR_WINDOW);
  colours.window_text = colour(COLOR_WINDOWTEXT);
  colours.button_face = colour(COLOR_BTNFACE);
  colours.button_text = colour(COLOR_BTNTEXT);
  colours.highlight = colour(COLOR_HIGHLIGHT);
  colours.highlight_text = colour(COLOR_HIGHLIGHTTEXT);
  colours.hot_light = colour(COLOR_HOTLIGHT);
  colours.gray_text = colour(COLOR_GRAYTEXT);
  return colours;
}

// The window could not open: `why` for the person, `detail` as it came.
int fail(window_failure::Trouble why, std::string_view detail) {
  return report(window_failure::cannot_open(why, detail), detail);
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
// toolkit objects belong to the context) and before the window.
struct GuiContext {
  bool win32_backend = false;
  ~GuiContext() {
    if (win32_backend) ImGui_ImplWin32_Shutdown();
    if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
  }
};

// The Win32 side of the session: the native window, the Direct3D 12
// renderer, and what follows each frame on Windows (screen readers, the
// taskbar button), which read `app`.
class Win32Shell final : public WindowShell {
 public:
  Win32Shell(NativeWindow& window, D3D12Renderer& renderer, InstallerApp& app,
             WindowAccessibility& accessibility)
      : window_(window),
        renderer_(renderer),
        app_(app),
        accessibility_(accessibility),
        taskbar_(window.handle()) {}

  void begin_frame() override {
    renderer_.new_frame();
    ImGui_ImplWin32_NewFrame();
    // A frame can be held up by the folder dialog, whose message loop then
    // runs the window's: the window shows its last picture meanwhile.
    window_.set_painter([this] { renderer_.present_again(); });
  }
  platform::MaybeError present(ImDrawData* data) override {
    window_.set_painter(nullptr);
    if (broken_) return std::nullopt;  // nothing can be drawn any more
    if (platform::MaybeError error = renderer_.render(data)) {
      after_failure(*error);
    } else {
      start_marks::reached(start_marks::Mark::kFramePresented);
    }
    return std::nullopt;
  }
  void frame_shown() override {
    accessibility_.frame_drawn();
    report_to_taskbar();
  }
  void fonts_changed() override { renderer_.fonts_changed(); }
  void show() override {
    window_.show();
    start_marks::reached(start_marks::Mark::kWindowShown);
  }
  void hide() override { window_.hide(); }

  platform::MaybeError take_events(FramePacing& pacing, bool& closing) override {
    // A window that can no longer draw ends, but never under a running
    // installation: the worker may be in the middle of a file.
    if (broken_ && !std::holds_alternative<Installing>(app_.stage)) return broken_;
    window_.take_messages(pacing);
    const NativeWindow::Events events = window_.take_events();
    if (events.close) {
      closing = true;
      return std::nullopt;
    }
    if (events.taskbar_button_created) {
      taskbar_.connect();
      taskbar_report_.button_created();
      report_to_taskbar();
    }
    if (events.colours_changed) look::set_colours(contrast_colours());
    if (events.new_dpi) {
      look::apply(static_cast<float>(*events.new_dpi) / kDefaultDpi);
      renderer_.fonts_changed();
    }
    if (events.new_size && !broken_) {
      if (platform::MaybeError error =
              renderer_.resize(events.new_size->first, events.new_size->second)) {
        after_failure(*error);
      }
    }
    return std::nullopt;
  }
  void frame_done() override { window_.release_held(); }
  void state_stepped() override { report_to_taskbar(); }
  void wait(std::optional<FrameScheduler::Clock::duration> limit) override { window_.wait(limit); }
  void request_close() override { window_.request_close(); }

 private:
  // Drawing failed (`what` says how). A lost device, and everything on it,
  // is made again and the window goes on drawing, from a new frame: the one
  // that met the loss never reached the screen. Any other failure (a
  // Present or a resize the system refused, out of memory for one), or a
  // device that cannot be made again, leaves the window without drawing:
  // the failure waits in broken_ until no installation runs (take_events).
  void after_failure(const std::string& what) {
    if (!renderer_.device_lost()) {
      broken_ = what;
      return;
    }
    if (auto error = renderer_.recreate()) {
      broken_ = what + "; " + *error;
      return;
    }
    app_.logo = renderer_.picture();
    InvalidateRect(window_.handle(), nullptr, FALSE);
  }

  // After each state step, drawn or not: the taskbar button follows the
  // installation.
  void report_to_taskbar() {
    const TaskbarReport::Changes changes =
        taskbar_report_.after_step(app_, window_.is_foreground());
    if (changes.show) taskbar_.show(*changes.show);
    if (changes.flash) window_.flash();
  }

  NativeWindow& window_;
  D3D12Renderer& renderer_;
  InstallerApp& app_;
  WindowAccessibility& accessibility_;
  TaskbarButton taskbar_;
  TaskbarReport taskbar_report_;
  platform::MaybeError broken_;  // why the window can draw no more
};

}  // namespace

int run_window() {
  using window_failure::Trouble;
  // Run by a deployment tool as SYSTEM or as a service, the window and its
  // box would wait unseen until the tool gives up: the line goes at once.
  if (!window_failure::can_be_seen(
          system_view::station_visible(platform::window_station_visible()))) {
    platform::write_stderr("Error: " + std::string(window_texts::kNobodySees) + "\n");
    return 1;
  }
  start_marks::reached(start_marks::Mark::kWindowMode);
  // Another installer's window is open: it was brought to the front instead.
  SingleWindow single;
  if (!single.claim()) return 0;

  ComApartment com;
  std::unique_ptr<NativeWindow> window;
  if (auto error = NativeWindow::create(&window)) return fail(Trouble::kNoWindow, *error);
  start_marks::reached(start_marks::Mark::kWindowMade);
  GuiContext gui;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  look::set_colours(contrast_colours());
  look::apply(window->scale());
  start_marks::reached(start_marks::Mark::kFontAtlasBuilt);
  gui.win32_backend = ImGui_ImplWin32_Init(window->handle());
  if (!gui.win32_backend) return fail(Trouble::kNoWindow, "the window's input could not be set up");
  std::unique_ptr<D3D12Renderer> renderer;
  if (auto error = D3D12Renderer::create(window->handle(), &renderer)) {
    return fail(Trouble::kNoDirect3D, *error);
  }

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
  // In the order each needs the one before: the state; what answers screen
  // readers, which reads the state's controls and wakes the loop through
  // its scheduler (the next frame carries out what they ask for); the
  // shell, which tells both of each frame; the session, which runs them.
  SessionState state(logo, static_cast<double>(GetDoubleClickTime()) / 1000.0,
                     [native] { native->wake(); });
  WindowAccessibility accessibility(window->handle(), state.controls,
                                    [&state] { state.scheduler->request_repaint(); });
  window->set_accessibility(&accessibility);
  struct Unset {
    NativeWindow& window;
    ~Unset() { window.set_accessibility(nullptr); }
  } unset{*window};
  Win32Shell shell(*window, *renderer, state.app, accessibility);
  WindowSession session(shell, state, std::move(services));

  // A window that stopped drawing for good: the installation has ended by
  // now, and what the person is told depends on how.
  if (auto error = session.run()) {
    return report(window_failure::stopped_drawing(state.app, *error), *error);
  }
  return 0;
}

}  // namespace korvel
