// What the unit tests share: small packages built inside the tests, scratch
// folders, the figures of the sample package, a fake RepaintRequester, and a
// GUI context with no window in which the installer's frames are drawn.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "package_builder.h"

#include "engine/repaint.h"
#include "imgui.h"
#include "window/state/installer_app.h"
#include "window/state/page_controls.h"
#include "window/ui/buttons.h"
#include "window/ui/frame.h"

namespace test {

// Figures of the shipped package (and of the stand-in the build generates):
// the sum of its file sizes, its files, and the size of vantorel.exe.
inline constexpr std::uint64_t kSampleTotalBytes = 89457657;
inline constexpr std::uint64_t kSampleFiles = 420;
inline constexpr std::uint64_t kSampleProgramBytes = 71476224;

// A fresh empty folder, removed with its contents at destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  // The folder as the installer's portable code names it.
  std::string str() const;
  // `relative` ("/" separated) below the folder, as the installer would name it.
  std::string sub(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& contents);

// Whether this platform refuses a write to a read-only file for this user
// (root on Linux ignores the permission bits).
bool read_only_files_are_enforced();

// Records every request for a frame; safe to call from any thread.
// `on_request`, when set, runs at each request, on the requesting thread.
class RecordingRepaint : public RepaintRequester {
 public:
  struct Request {
    bool at_once;
    std::chrono::nanoseconds delay;  // zero for a request at once
  };
  void request_repaint() override { record({true, {}}); }
  void request_repaint_after(std::chrono::nanoseconds delay) override { record({false, delay}); }

  std::vector<Request> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  int at_once() const;
  std::vector<std::chrono::nanoseconds> delays() const;

  std::function<void()> on_request;

 private:
  void record(Request request) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    if (on_request) on_request();
  }
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
};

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
