// Windows only. The installer's Win32 window, of a fixed inner size at the
// scale of its display. Its window procedure hands input to the GUI
// toolkit's Win32 back-end and reports to the frame loop what else
// happened.
#pragma once

#ifndef UNICODE
#define UNICODE  // the wide forms of the system's macros (IDC_ARROW, MAKEINTATOM)
#endif
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/error.h"
#include "window/state/frame_pacing.h"
#include "window/state/installer_app.h"
#include "window/win32/accessible_win32.h"

namespace korvel {

class NativeWindow {
 public:
  // What the window procedure saw since the frame loop last looked.
  struct Events {
    // Asked to close: the close box (or Alt+F4), the quit message, or
    // request_close().
    bool close = false;
    std::optional<std::pair<UINT, UINT>> new_size;  // client area, pixels
    std::optional<UINT> new_dpi;                    // the window moved to another scale
    bool taskbar_button_created = false;            // see TaskbarButton
    // The system's colours or its high-contrast setting changed
    // (WM_SYSCOLORCHANGE, WM_SETTINGCHANGE with SPI_SETHIGHCONTRAST).
    bool colours_changed = false;
  };

  // Creates the window, hidden, sized for the display it opens on. The
  // thread becomes a single-threaded apartment for the window's life:
  // screen readers' calls and the folder dialog come through its messages.
  static platform::MaybeError create(std::unique_ptr<NativeWindow>* out);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  HWND handle() const { return window_; }

  // The display's scale factor where the window is (1 at 96 dpi).
  float scale() const;

  void show();

  // Hides the window; it is not shown again.
  void hide();

  // Takes the waiting messages and dispatches them until none is left or
  // until `pacing` asks to hold a release back (see FramePacing::must_hold);
  // then stops taking messages so that their order is kept. Tells `pacing`
  // whether an event changed what the window shows and whether the window is
  // minimised, before each input it asks about and at the end. A release
  // held while the window was then minimised goes on at once (no frame
  // comes for it), and the next call takes the messages behind it.
  void take_messages(FramePacing& pacing);

  // A frame has been drawn: the release held back, if any, goes on now.
  void release_held();

  // Sleeps until a message arrives or `limit` has passed (none: no limit).
  // While a release is held back, the input queued behind it does not count
  // as arrived: only new messages end the sleep.
  void wait(std::optional<std::chrono::steady_clock::duration> limit);

  // The frame loop takes what happened and resets it.
  Events take_events();

  // Asks the frame loop to close the window (a page's button).
  void request_close() { events_.close = true; }

  // Posted by the frame scheduler from any thread to wake the loop.
  void wake();

  // What answers screen readers (WM_GETOBJECT), or none; the caller keeps
  // it alive until it sets none again.
  void set_accessibility(WindowAccessibility* accessibility) { accessibility_ = accessibility; }

  // Whether the user works in this window now: it is the foreground window
  // and not minimised.
  bool is_foreground() const;

  // Flashes the taskbar button until the user brings the window to the
  // foreground.
  void flash();

  // What answers the system's requests to paint the window (WM_PAINT) while
  // the frame loop cannot: during a frame that a modal dialog holds up, the
  // dialog's own message loop runs the window procedure. None: the frame
  // loop draws anew after the event, as usual.
  void set_painter(std::function<void()> painter) { painter_ = std::move(painter); }

 private:
  NativeWindow() = default;
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT handle_message(UINT message, WPARAM w, LPARAM l);

  bool com_ = false;  // this object initialised COM on the thread
  WindowAccessibility* accessibility_ = nullptr;
  HICON icon_ = nullptr;
  ATOM class_ = 0;
  HWND window_ = nullptr;
  Events events_;
  bool seen_ = false;  // an event that changes what the window shows
  bool minimized_ = false;
  std::optional<MSG> held_;
  std::function<void()> painter_;
};

}  // namespace korvel
