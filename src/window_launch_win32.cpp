// Windowed mode on Windows: a fixed-size Win32 window drawn with Direct3D 12,
// which runs the installer window until it closes.
#ifndef UNICODE
#define UNICODE  // the wide forms of the system's macros (IDC_ARROW, MAKEINTATOM)
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imgui.h"
#include "imgui_impl_win32.h"
#include "package_info.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/win32_util.h"
#include "src/window_launch.h"
#include "window/d3d12_renderer.h"
#include "window/embedded_assets.h"
#include "window/frame.h"
#include "window/frame_scheduler.h"
#include "window/input_batches.h"
#include "window/installer_app.h"
#include "window/look.h"
#include "window/png_image.h"
#include "window/system_dlls.h"
#include "window/window_options.h"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND window, UINT message, WPARAM w,
                                                             LPARAM l);

namespace {

// Posted by the frame scheduler to wake the loop; carries nothing.
constexpr UINT kWakeMessage = WM_APP;

// Frames drawn after an input or window event: the toolkit shows hover and
// press states one frame after the event that causes them.
constexpr int kFramesAfterEvent = 3;

// Not resizable, no maximize button; minimize and close stay.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = 0;

constexpr float kDefaultDpi = 96.0f;

int fail(std::string_view description) {
  platform::write_stderr("Error: " + std::string(description) + "\n");
  return 1;
}

std::string last_error_text() { return platform::os_error_text(static_cast<int>(GetLastError())); }

// What the window procedure tells the frame loop.
struct WindowEvents {
  bool seen = false;
  bool close = false;
  bool minimized = false;
  std::optional<std::pair<UINT, UINT>> new_size;
  std::optional<UINT> new_dpi;
};

// Messages that change what the window should show.
bool is_display_event(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_KEYFIRST && message <= WM_KEYLAST) || message == WM_MOUSELEAVE ||
         message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_ACTIVATE ||
         message == WM_CAPTURECHANGED || message == WM_SIZE || message == WM_PAINT ||
         message == WM_DPICHANGED || message == WM_SHOWWINDOW || message == WM_DISPLAYCHANGE ||
         message == WM_SETTINGCHANGE;
}

// The picture as an icon; null when the system refuses it.
HICON make_icon(const RgbaImage& image) {
  BITMAPV5HEADER header = {};
  header.bV5Size = sizeof header;
  header.bV5Width = image.width;
  header.bV5Height = -image.height;  // rows top to bottom
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (colour == nullptr) return nullptr;
  auto* out = static_cast<unsigned char*>(bits);
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    out[i + 0] = image.pixels[i + 2];
    out[i + 1] = image.pixels[i + 1];
    out[i + 2] = image.pixels[i + 0];
    out[i + 3] = image.pixels[i + 3];
  }
  // The alpha channel decides; the mask only has to exist.
  const std::vector<unsigned char> mask_bits(((image.width + 15) / 16) * 2 * image.height, 0);
  HBITMAP mask = CreateBitmap(image.width, image.height, 1, 1, mask_bits.data());
  ICONINFO info = {};
  info.fIcon = TRUE;
  info.hbmMask = mask;
  info.hbmColor = colour;
  HICON icon = mask != nullptr ? CreateIconIndirect(&info) : nullptr;
  if (mask != nullptr) DeleteObject(mask);
  DeleteObject(colour);
  return icon;
}

// The DPI functions of Windows 10 1607 and later, when present.
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

float window_scale(HWND window) {
  static const auto get_dpi =
      system_dlls::function<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
  if (get_dpi != nullptr) {
    if (const UINT dpi = get_dpi(window)) return static_cast<float>(dpi) / kDefaultDpi;
  }
  return ImGui_ImplWin32_GetDpiScaleForHwnd(window);
}

// The outer size of a window whose client area is the window's inner size at
// `scale`.
SIZE outer_size(float scale) {
  RECT rect = {0, 0, static_cast<LONG>(std::lround(window_options::kInnerWidth * scale)),
               static_cast<LONG>(std::lround(window_options::kInnerHeight * scale))};
  static const auto adjust =
      system_dlls::function<AdjustForDpiFunction>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (adjust != nullptr) {
    adjust(&rect, kWindowStyle, FALSE, kWindowExStyle,
           static_cast<UINT>(std::lround(scale * kDefaultDpi)));
  } else {
    AdjustWindowRectEx(&rect, kWindowStyle, FALSE, kWindowExStyle);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

void set_outer_size(HWND window, float scale) {
  const SIZE size = outer_size(scale);
  SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// What a message does to a mouse button or key, for InputBatches: buttons are
// named 0 to 4, keys 0x100 plus their virtual-key code.
std::pair<InputBatches::Kind, int> input_kind(const MSG& m) {
  using Kind = InputBatches::Kind;
  const int x_button = GET_XBUTTON_WPARAM(m.wParam) == XBUTTON1 ? 3 : 4;
  switch (m.message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: return {Kind::kPress, 0};
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: return {Kind::kPress, 1};
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: return {Kind::kPress, 2};
    case WM_XBUTTONDOWN: case WM_XBUTTONDBLCLK: return {Kind::kPress, x_button};
    case WM_LBUTTONUP: return {Kind::kRelease, 0};
    case WM_RBUTTONUP: return {Kind::kRelease, 1};
    case WM_MBUTTONUP: return {Kind::kRelease, 2};
    case WM_XBUTTONUP: return {Kind::kRelease, x_button};
    case WM_KEYDOWN: case WM_SYSKEYDOWN: return {Kind::kPress, 0x100 + static_cast<int>(m.wParam)};
    case WM_KEYUP: case WM_SYSKEYUP: return {Kind::kRelease, 0x100 + static_cast<int>(m.wParam)};
    default: return {Kind::kOther, 0};
  }
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (ImGui_ImplWin32_WndProcHandler(window, message, w, l)) return 1;
  auto* events = reinterpret_cast<WindowEvents*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (events == nullptr) return DefWindowProcW(window, message, w, l);
  if (is_display_event(message)) events->seen = true;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_SIZE:
      events->minimized = w == SIZE_MINIMIZED;
      if (!events->minimized) events->new_size = {LOWORD(l), HIWORD(l)};
      return 0;
    case WM_DPICHANGED: {
      // The window moved to a display of another scale: the top-left corner
      // the system suggests, the inner size at the new scale. The frame loop
      // rebuilds the fonts.
      events->new_dpi = HIWORD(w);
      const RECT* suggested = reinterpret_cast<const RECT*>(l);
      const SIZE size = outer_size(static_cast<float>(HIWORD(w)) / kDefaultDpi);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SYSCOMMAND:
      // Alt or F10 alone would put the window in menu mode, where it waits
      // for a menu key and draws no frames. Alt+Space (l == ' ') still opens
      // the window menu.
      if ((w & 0xFFF0) == SC_KEYMENU && l == 0) return 0;
      break;
    case WM_CLOSE:
      // The close box: the loop ends and tears down in order.
      events->close = true;
      return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

// Everything the window holds, released in reverse order of creation.
class Shell {
 public:
  ~Shell() {
    if (scheduler) scheduler->detach();  // a worker may outlive the window
    app.reset();
    renderer.reset();  // needs the GUI context
    if (win32_backend) ImGui_ImplWin32_Shutdown();
    if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
    if (window != nullptr) DestroyWindow(window);
    if (window_class != 0) UnregisterClassW(MAKEINTATOM(window_class), GetModuleHandleW(nullptr));
    if (icon != nullptr) DestroyIcon(icon);
  }

  HICON icon = nullptr;
  ATOM window_class = 0;
  HWND window = nullptr;
  WindowEvents events;
  bool win32_backend = false;
  std::unique_ptr<D3D12Renderer> renderer;
  std::shared_ptr<FrameScheduler> scheduler;
  std::optional<InstallerApp> app;
};

}  // namespace

int run_window() {
  system_dlls::restrict_search_to_system_folder();
  Shell shell;
  const HINSTANCE instance = GetModuleHandleW(nullptr);

  // An icon that does not decode leaves the window with an empty icon.
  if (std::optional<RgbaImage> picture = decode_png_rgba(embedded_assets::icon_png())) {
    shell.icon = make_icon(*picture);
  }

  const std::wstring class_name = *platform::win32::widen(window_options::kApplicationName);
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.hIcon = shell.icon;
  window_class.hIconSm = shell.icon;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = class_name.c_str();
  shell.window_class = RegisterClassExW(&window_class);
  if (shell.window_class == 0)
    return fail("the window class could not be registered: " + last_error_text());

  // Sized for the primary display first, corrected below once the window
  // knows the display it opened on.
  const POINT origin = {0, 0};
  float scale =
      ImGui_ImplWin32_GetDpiScaleForMonitor(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY));
  const SIZE size = outer_size(scale);
  const std::wstring title = *platform::win32::widen(window_options::window_title());
  shell.window = CreateWindowExW(kWindowExStyle, class_name.c_str(), title.c_str(), kWindowStyle,
                                 CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr,
                                 instance, nullptr);
  if (shell.window == nullptr) return fail("the window could not be created: " + last_error_text());
  SetWindowLongPtrW(shell.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&shell.events));
  if (const float actual = window_scale(shell.window); actual != scale) {
    scale = actual;
    set_outer_size(shell.window, scale);
  }

  std::string error;
  shell.renderer = D3D12Renderer::create(shell.window, error);
  if (!shell.renderer) return fail(error);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  look::apply(scale);
  shell.win32_backend = ImGui_ImplWin32_Init(shell.window);
  if (!shell.win32_backend) return fail("the window's input could not be set up");
  if (!shell.renderer->start_toolkit_backend(error)) return fail(error);

  std::optional<TextureId> logo;
  if (std::optional<RgbaImage> banner = decode_png_rgba(embedded_assets::banner_png())) {
    logo = shell.renderer->upload(*banner);
  }
  shell.app.emplace(logo, kPackageTotalBytes);
  InstallerApp& app = *shell.app;

  const HWND window = shell.window;
  shell.scheduler =
      std::make_shared<FrameScheduler>([window] { PostMessageW(window, kWakeMessage, 0, 0); });
  const CloseRequest close = [&shell] { shell.events.close = true; };

  auto draw_frame = [&]() -> bool {
    shell.renderer->new_frame();
    ImGui_ImplWin32_NewFrame();
    ImGui::NewFrame();
    run_frame(app, shell.scheduler, close);
    ImGui::Render();
    return shell.renderer->render(ImGui::GetDrawData(), error);
  };

  // The bands measure their content in the first frame; the window shows
  // the settled second one.
  if (!draw_frame() || !draw_frame()) return fail(error);
  ShowWindow(window, SW_SHOWDEFAULT);

  int frames_wanted = 1;
  InputBatches batches;
  std::optional<MSG> waiting;  // a release held back until its press is drawn
  while (!shell.events.close) {
    MSG message;
    while (!waiting && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) shell.events.close = true;
      const auto [kind, id] = input_kind(message);
      if (batches.must_wait(kind, id)) {
        waiting = message;  // stop here, so that later messages keep their order
        frames_wanted = std::max(frames_wanted, 1);
        break;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (shell.events.close) break;

    if (shell.events.seen) {
      shell.events.seen = false;
      frames_wanted = kFramesAfterEvent;
    }
    if (shell.scheduler->take_due(FrameScheduler::Clock::now())) {
      frames_wanted = std::max(frames_wanted, 1);
    }
    if (shell.events.new_dpi) {
      scale = static_cast<float>(*shell.events.new_dpi) / kDefaultDpi;
      shell.events.new_dpi.reset();
      look::apply(scale);
      shell.renderer->fonts_changed();
    }
    if (shell.events.new_size) {
      const auto [width, height] = *shell.events.new_size;
      shell.events.new_size.reset();
      if (!shell.renderer->resize(width, height, error)) return fail(error);
    }
    // A minimised window draws nothing; restoring it brings a size event.
    if (shell.events.minimized) frames_wanted = 0;

    auto release_waiting = [&] {
      batches.frame_drawn();
      if (waiting) {
        TranslateMessage(&*waiting);
        DispatchMessageW(&*waiting);
        waiting.reset();
      }
    };
    // No frame comes while minimised: nothing to wait for.
    if (frames_wanted == 0 && waiting) release_waiting();

    if (frames_wanted > 0) {
      if (!draw_frame()) return fail(error);
      --frames_wanted;
      release_waiting();
      continue;
    }

    // Nothing to draw: sleep until a message arrives or the next requested
    // frame is due. An idle window uses no processor time.
    DWORD timeout = INFINITE;
    if (const auto next = shell.scheduler->next_request()) {
      const auto wait =
          std::chrono::ceil<std::chrono::milliseconds>(*next - FrameScheduler::Clock::now());
      timeout = static_cast<DWORD>(std::max<long long>(0, wait.count()));
    }
    if (timeout != 0)
      MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  return 0;
}
