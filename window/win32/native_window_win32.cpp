#include "window/win32/native_window_win32.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_impl_win32.h"
#include "platform/win32_util.h"
#include "window/state/title_and_size.h"
#include "window/text_and_pictures/embedded_assets.h"
#include "window/text_and_pictures/png_image.h"
#include "window/win32/system_dlls.h"
#include "window/win32/taskbar_button_win32.h"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND window, UINT message, WPARAM w,
                                                             LPARAM l);

namespace korvel {

namespace {

// Posted by the frame scheduler to wake the loop; carries nothing.
constexpr UINT kWakeMessage = WM_APP;

// Not resizable, no maximize button; minimize and close stay.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = 0;

constexpr float kDefaultDpi = 96.0f;

std::string last_error_text() { return platform::os_error_text(static_cast<int>(GetLastError())); }

// Messages that change what the window should show.
bool is_display_event(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_KEYFIRST && message <= WM_KEYLAST) || message == WM_MOUSELEAVE ||
         message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_ACTIVATE ||
         message == WM_CAPTURECHANGED || message == WM_SIZE || message == WM_PAINT ||
         message == WM_DPICHANGED || message == WM_SHOWWINDOW || message == WM_DISPLAYCHANGE ||
         message == WM_SETTINGCHANGE || message == WM_SYSCOLORCHANGE;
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
  RECT rect = {0, 0, static_cast<LONG>(std::lround(title_and_size::kInnerWidth * scale)),
               static_cast<LONG>(std::lround(title_and_size::kInnerHeight * scale))};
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

// What a message does to a mouse button or key, for FramePacing::must_hold:
// buttons are named 0 to 4, keys 0x100 plus their virtual-key code.
std::pair<FramePacing::Input, int> input_of(const MSG& m) {
  using Input = FramePacing::Input;
  const int x_button = GET_XBUTTON_WPARAM(m.wParam) == XBUTTON1 ? 3 : 4;
  switch (m.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return {Input::kPress, 0};
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: return {Input::kPress, 1};
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: return {Input::kPress, 2};
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK: return {Input::kPress, x_button};
    case WM_LBUTTONUP: return {Input::kRelease, 0};
    case WM_RBUTTONUP: return {Input::kRelease, 1};
    case WM_MBUTTONUP: return {Input::kRelease, 2};
    case WM_XBUTTONUP: return {Input::kRelease, x_button};
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return {Input::kPress, 0x100 + static_cast<int>(m.wParam)};
    case WM_KEYUP:
    case WM_SYSKEYUP: return {Input::kRelease, 0x100 + static_cast<int>(m.wParam)};
    default: return {Input::kOther, 0};
  }
}

}  // namespace

platform::MaybeError NativeWindow::create(std::unique_ptr<NativeWindow>* out) {
  std::unique_ptr<NativeWindow> self(new NativeWindow());
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  self->com_ =
      SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));

  // An icon that does not decode leaves the window with an empty icon.
  if (std::optional<RgbaImage> picture = decode_png_rgba(embedded_assets::icon_png())) {
    self->icon_ = make_icon(*picture);
  }

  const std::wstring class_name = *platform::win32::widen(title_and_size::kApplicationName);
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hIcon = self->icon_;
  window_class.hIconSm = self->icon_;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = class_name.c_str();
  self->class_ = RegisterClassExW(&window_class);
  if (self->class_ == 0) return "the window class could not be registered: " + last_error_text();

  // Sized for the primary display first, corrected below once the window
  // knows the display it opened on.
  const POINT origin = {0, 0};
  const float primary_scale =
      ImGui_ImplWin32_GetDpiScaleForMonitor(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY));
  const SIZE size = outer_size(primary_scale);
  const std::wstring title = *platform::win32::widen(title_and_size::window_title());
  self->window_ = CreateWindowExW(kWindowExStyle, class_name.c_str(), title.c_str(), kWindowStyle,
                                  CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr,
                                  instance, nullptr);
  if (self->window_ == nullptr) return "the window could not be created: " + last_error_text();
  // From here on the window procedure reports to this object; what came
  // during creation is not news to the frame loop.
  SetWindowLongPtrW(self->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self.get()));
  // The taskbar is not elevated: when the installer is, its announcement of
  // the button would be filtered out.
  ChangeWindowMessageFilterEx(self->window_, TaskbarButton::created_message(), MSGFLT_ALLOW,
                              nullptr);
  if (const float actual = self->scale(); actual != primary_scale) {
    const SIZE corrected = outer_size(actual);
    SetWindowPos(self->window_, nullptr, 0, 0, corrected.cx, corrected.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  *out = std::move(self);
  return std::nullopt;
}

NativeWindow::~NativeWindow() {
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (class_ != 0) UnregisterClassW(MAKEINTATOM(class_), GetModuleHandleW(nullptr));
  if (icon_ != nullptr) DestroyIcon(icon_);
  if (com_) CoUninitialize();
}

float NativeWindow::scale() const { return window_scale(window_); }

void NativeWindow::show() { ShowWindow(window_, SW_SHOWDEFAULT); }

void NativeWindow::hide() { ShowWindow(window_, SW_HIDE); }

void NativeWindow::take_messages(FramePacing& pacing) {
  MSG message;
  while (!held_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) events_.close = true;
    // The messages before this one may have minimised the window (the
    // system sends WM_SIZE while it takes or dispatches them): the pacing
    // decides on this one knowing it.
    pacing.set_minimized(minimized_);
    const auto [input, id] = input_of(message);
    if (pacing.must_hold(input, id)) {
      held_ = message;  // stop here, so that later messages keep their order
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (seen_) {
    seen_ = false;
    pacing.event_seen();
  }
  pacing.set_minimized(minimized_);
  // Minimised (or hidden) since the release was held: nothing will draw the
  // frame it waits for.
  if (held_ && !pacing.holding()) release_held();
}

void NativeWindow::release_held() {
  if (!held_) return;
  TranslateMessage(&*held_);
  DispatchMessageW(&*held_);
  held_.reset();
}

void NativeWindow::wait(std::optional<std::chrono::steady_clock::duration> limit) {
  DWORD timeout = INFINITE;
  if (limit) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*limit).count();
    timeout = static_cast<DWORD>(std::clamp<long long>(ms, 0, INFINITE - 1));
  }
  if (timeout == 0) return;
  // MWMO_INPUTAVAILABLE also ends the wait for input that is queued but was
  // already seen, which is what a message taken since the last look leaves;
  // behind a held release that is the input left queued on purpose, and
  // the wait would end at once, again and again.
  MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, held_ ? 0 : MWMO_INPUTAVAILABLE);
}

NativeWindow::Events NativeWindow::take_events() { return std::exchange(events_, Events{}); }

void NativeWindow::wake() { PostMessageW(window_, kWakeMessage, 0, 0); }

bool NativeWindow::is_foreground() const {
  return GetForegroundWindow() == window_ && !IsIconic(window_);
}

void NativeWindow::flash() {
  FLASHWINFO flash = {};
  flash.cbSize = sizeof flash;
  flash.hwnd = window_;
  flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
  FlashWindowEx(&flash);
}

LRESULT CALLBACK NativeWindow::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (ImGui_ImplWin32_WndProcHandler(window, message, w, l)) return 1;
  auto* self = reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, w, l);
  return self->handle_message(message, w, l);
}

LRESULT NativeWindow::handle_message(UINT message, WPARAM w, LPARAM l) {
  if (is_display_event(message)) seen_ = true;
  if (const UINT created = TaskbarButton::created_message(); created != 0 && message == created) {
    events_.taskbar_button_created = true;
    return 0;
  }
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window_, &paint);
      EndPaint(window_, &paint);
      if (painter_) painter_();
      return 0;
    }
    case WM_SIZE:
      minimized_ = w == SIZE_MINIMIZED;
      if (!minimized_) events_.new_size = {LOWORD(l), HIWORD(l)};
      return 0;
    case WM_DPICHANGED: {
      // The window moved to a display of another scale: the top-left corner
      // the system suggests, the inner size at the new scale. The frame loop
      // rebuilds the fonts.
      events_.new_dpi = HIWORD(w);
      const RECT* suggested = reinterpret_cast<const RECT*>(l);
      const SIZE size = outer_size(static_cast<float>(HIWORD(w)) / kDefaultDpi);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, size.cx, size.cy,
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
      // The close box, or Alt+F4: the frame loop decides (close_window).
      events_.close = true;
      return 0;
    case WM_SYSCOLORCHANGE: events_.colours_changed = true; break;
    case WM_SETTINGCHANGE:
      if (w == SPI_SETHIGHCONTRAST) events_.colours_changed = true;
      break;
    case WM_GETOBJECT:
      if (accessibility_ != nullptr) {
        if (const std::optional<LRESULT> answer = accessibility_->answer(w, l)) return *answer;
      }
      break;
    case WM_SETFOCUS:
      if (accessibility_ != nullptr) accessibility_->window_focused();
      break;
  }
  return DefWindowProcW(window_, message, w, l);
}

}  // namespace korvel
