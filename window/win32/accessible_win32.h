// Windows only. The window as screen readers see it, through Microsoft
// Active Accessibility: the client area is an IAccessible whose children are
// the controls of the last frame's record (PageControls), in visual order,
// child n being record()[n - 1]: texts as static text, the banner as a
// graphic, the field as editable text whose value is the folder, the buttons
// as push buttons, the boxes as check buttons and the bar as a progress bar
// whose value is the percentage shown. UI Automation clients reach it
// through the system's bridge.
//
// Every call arrives on the window's thread (a single-threaded apartment,
// through its message loop). What a reader asks to do (press, tick, type a
// folder, move the focus) is never done inside the call: it is handed to
// PageControls and the next frame carries it out.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <functional>
#include <optional>

#include "window/state/page_controls.h"

namespace korvel {

class WindowAccessibility {
 public:
  // `controls` must outlive this object. `wake` asks the frame loop for a
  // frame, from the window's thread.
  WindowAccessibility(HWND window, PageControls& controls, std::function<void()> wake);
  // Readers still holding the client object get errors from then on.
  ~WindowAccessibility();
  WindowAccessibility(const WindowAccessibility&) = delete;
  WindowAccessibility& operator=(const WindowAccessibility&) = delete;

  // The answer to WM_GETOBJECT: the client object when the system asks for
  // the client area; none otherwise (the default procedure answers).
  std::optional<LRESULT> answer(WPARAM w, LPARAM l);

  // After each frame: tells the readers what it changed (the page, the
  // focus, a name, a value, a state), as PageControls::events() lists it.
  void frame_drawn();

  // The window took the keyboard focus: readers hear the focused control.
  void window_focused();

 private:
  class Client;
  friend class Client;

  bool has_keyboard() const { return GetFocus() == window_; }
  void notify(DWORD event, LONG child) const;

  HWND window_;
  PageControls& controls_;
  std::function<void()> wake_;
  Client* client_ = nullptr;
};

}  // namespace korvel
