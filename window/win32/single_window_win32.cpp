#include "window/win32/single_window_win32.h"

#include <chrono>
#include <string>

#include "platform/win32_util.h"
#include "window/state/single_instance.h"
#include "window/state/title_and_size.h"

namespace korvel {

namespace {

// Session-local ("Local\"): another user's session has installers of its own.
constexpr const wchar_t* kClaimName = L"Local\\KORVEL_Setup";

constexpr DWORD kPollInterval = 100;  // milliseconds

// The shown window of another installer of this session, found by its class.
// Hidden windows do not count: an installer creates its window hidden and
// shows it once the first picture is drawn.
HWND shown_installer_window() {
  static const std::wstring class_name = *platform::win32::widen(title_and_size::kApplicationName);
  for (HWND window = FindWindowExW(nullptr, nullptr, class_name.c_str(), nullptr);
       window != nullptr; window = FindWindowExW(nullptr, window, class_name.c_str(), nullptr)) {
    if (IsWindowVisible(window)) return window;
  }
  return nullptr;
}

// Whether another installer of this session has made its window, shown or
// still hidden while its first picture is drawn.
bool any_installer_window() {
  static const std::wstring class_name = *platform::win32::widen(title_and_size::kApplicationName);
  return FindWindowExW(nullptr, nullptr, class_name.c_str(), nullptr) != nullptr;
}

// Restores `window` if minimised and makes it (or the dialog it has open,
// such as the folder dialog, which it cannot be used without) the
// foreground window. This process may do so: the user has just started it.
// The other installer activates its window itself when it restores it, so it
// gets the same right.
void bring_to_front(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != 0) AllowSetForegroundWindow(process);
  // Asynchronous: a busy installer (its thread inside a frame) must not hold
  // this process up.
  if (IsIconic(window)) ShowWindowAsync(window, SW_RESTORE);
  SetForegroundWindow(GetLastActivePopup(window));
}

}  // namespace

SingleWindow::~SingleWindow() {
  if (mutex_ == nullptr) return;
  if (owned_) ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

bool SingleWindow::claim() {
  mutex_ = CreateMutexW(nullptr, TRUE, kClaimName);
  if (mutex_ == nullptr) {
    // The claim cannot be looked at (an installer of another integrity level
    // holds it): a window already shown still wins.
    if (HWND other = shown_installer_window()) {
      bring_to_front(other);
      return false;
    }
    return true;
  }
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    owned_ = true;
    return true;
  }
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    single_instance::Sight sight;
    sight.waited = std::chrono::milliseconds(GetTickCount64() - start);
    const HWND shown = shown_installer_window();
    sight.other_window_shown = shown != nullptr;
    sight.other_window_made = shown != nullptr || any_installer_window();
    if (!sight.other_window_shown) {
      switch (WaitForSingleObject(mutex_, kPollInterval)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:  // the other installer ended without releasing
          owned_ = true;
          sight.claim_taken = true;
          break;
        case WAIT_TIMEOUT: break;
        default: sight.cannot_wait = true;
      }
    }
    switch (single_instance::next_step(sight)) {
      case single_instance::Step::kBringOtherForward: bring_to_front(shown); return false;
      case single_instance::Step::kOpenOwnWindow: return true;
      case single_instance::Step::kWait: break;
    }
  }
}

}  // namespace korvel
