// What the two window shells share: the installer's state, the frame loop
// and the order of a window's life. A shell supplies only what differs
// between platforms: its native window, its graphics back-end and how it
// waits.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "imgui.h"
#include "platform/error.h"
#include "window/state/frame_pacing.h"
#include "window/state/frame_scheduler.h"
#include "window/state/installer_app.h"
#include "window/state/page_controls.h"
#include "window/ui/frame_context.h"

namespace korvel {

// What a shell does at each point of the frame loop. Called on the GUI
// thread only.
class WindowShell {
 public:
  virtual ~WindowShell() = default;

  // The toolkit's platform and renderer back-ends start a frame (before
  // ImGui::NewFrame).
  virtual void begin_frame() = 0;
  // Renders the frame's draw data and shows it.
  virtual platform::MaybeError present(ImDrawData* data) = 0;
  // After a frame was shown: what else follows the pages (screen readers,
  // the taskbar button).
  virtual void frame_shown() {}
  // The font atlas gained letters: the renderer uploads it again.
  virtual void fonts_changed() = 0;
  // Shows the window, once its first frames are drawn.
  virtual void show() = 0;
  // Takes the events that arrived and tells `pacing` of them; sets
  // `closing` when the window was asked to close. An error ends the window.
  virtual platform::MaybeError take_events(FramePacing& pacing, bool& closing) = 0;
  // Hides the window for good: it was closed while an installation ends.
  virtual void hide() = 0;
  // After a frame was drawn by the loop.
  virtual void frame_done() {}
  // After a state step taken without drawing.
  virtual void state_stepped() {}
  // Sleeps until an event arrives, or at most `limit`.
  virtual void wait(std::optional<FrameScheduler::Clock::duration> limit) = 0;
  // A page's button asked the window to close after the current frame.
  virtual void request_close() = 0;
};

// What the window is, apart from its shell and its frame loop: the
// installer's state, the record of the controls drawn and the frame
// scheduler. Made first, so that the shell and what answers screen readers
// are given it when they are made, and the session after them.
struct SessionState {
  // `wake` interrupts the shell's wait from any thread (the worker asks for
  // frames); `double_click_seconds` is the system's double-click time.
  SessionState(std::optional<TextureId> logo, double double_click_seconds,
               std::function<void()> wake);
  // Detaches the scheduler: a worker may hold it longer than the window
  // lives and keep asking for frames.
  ~SessionState();
  SessionState(const SessionState&) = delete;
  SessionState& operator=(const SessionState&) = delete;

  InstallerApp app;
  PageControls controls;
  const std::shared_ptr<FrameScheduler> scheduler;
};

class WindowSession {
 public:
  // Runs `state` in `shell`; both outlive the session.
  WindowSession(WindowShell& shell, SessionState& state, WindowServices services);
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // Draws the first frames hidden, shows the window, then draws and steps
  // as the pacing decides until the shell says the window closes. Closed
  // while an installation runs (close_window), the window hides at once and
  // the loop only takes state steps until the installation, asked to stop
  // at its next file boundary, has given its outcome; then it ends. An error
  // from the shell ends it at once.
  platform::MaybeError run();

 private:
  platform::MaybeError draw_frame();

  WindowShell& shell_;
  SessionState& state_;
  const WindowServices services_;
  FramePacing pacing_;
  const CloseRequest close_;
};

}  // namespace korvel
