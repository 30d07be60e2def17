// A GUI context with no window and no renderer, in which the tests draw the
// installer's frames and read back what they drew.
#pragma once

#include <memory>
#include <string>

#include "imgui.h"
#include "test_support.h"
#include "window/state/installer_app.h"
#include "window/state/page_controls.h"
#include "window/ui/buttons.h"
#include "window/ui/frame.h"

namespace test {

using namespace korvel;

// A Dear ImGui context with no window and no renderer, set up the way the
// shells set theirs up (look::apply at `scale`, the window's size, the keys
// mapped), in which frames are drawn and read back. One at a time. Each
// frame lasts io.DeltaTime, a sixtieth of a second unless a test sets it.
class HeadlessGui {
 public:
  explicit HeadlessGui(float scale = 1.0f);
  ~HeadlessGui();
  HeadlessGui(const HeadlessGui&) = delete;
  HeadlessGui& operator=(const HeadlessGui&) = delete;

  // One frame of the whole window; the draw data stays readable until the
  // next frame.
  FrameRegions window_frame(InstallerApp& app, const WindowServices& services = {});

  // The points of the bar's row in bar_and_page() frames.
  static constexpr float kBarRight = 536.0f;
  static constexpr float kBarTop = 428.0f;
  static constexpr float kRowHeight = 30.0f;

  // One frame that draws the bar's buttons (in a row at kBarRight, kBarTop),
  // then the central page at (28, 172) with the central area's margins, as
  // the window's frame does. `bar` and `page` receive the texts each drew.
  void bar_and_page(InstallerApp& app, const WindowServices& services);

  // A click of pointer button `button` at `at`: hovered, pressed in one
  // bar_and_page() frame, released in the next, where the toolkit reports
  // the click.
  void click(InstallerApp& app, ImVec2 at, const WindowServices& services, int button = 0);

  // A key pressed in one bar_and_page() frame and released in the next,
  // with Shift held when `shift` is.
  void key(InstallerApp& app, int key, const WindowServices& services, bool shift = false);

  // The window's controls across frames; record() is the last frame's.
  PageControls controls;
  std::shared_ptr<RecordingRepaint> repaint = std::make_shared<RecordingRepaint>();
  int closes = 0;
  std::string bar;
  std::string page;
};

}  // namespace test
