#include "src/window_session.h"

#include <utility>

#include "package_info.h"
#include "window/ui/frame.h"
#include "window/ui/glyph_coverage.h"
#include "window/ui/look.h"

WindowSession::WindowSession(WindowShell& shell, std::optional<TextureId> logo,
                             WindowServices services, double double_click_seconds,
                             std::function<void()> wake)
    : shell_(shell),
      app_(logo, kPackageTotalBytes),
      services_(std::move(services)),
      scheduler_(std::make_shared<FrameScheduler>(std::move(wake))),
      pacing_(scheduler_),
      controls_(double_click_seconds),
      close_([&shell] { shell.request_close(); }) {}

WindowSession::~WindowSession() { scheduler_->detach(); }

platform::MaybeError WindowSession::draw_frame() {
  shell_.begin_frame();
  ImGui::NewFrame();
  run_frame(app_, controls_, scheduler_, close_, services_);
  ImGui::Render();
  if (auto error = shell_.present(ImGui::GetDrawData())) return error;
  shell_.frame_shown();
  // Letters the frame showed for the first time (a folder typed or picked, a
  // system message) join the font atlas now; the next frame draws them.
  if (look::cover(outside_texts(app_))) {
    shell_.fonts_changed();
    scheduler_->request_repaint();
  }
  return std::nullopt;
}

platform::MaybeError WindowSession::run() {
  for (int i = 0; i < FramePacing::kFramesBeforeShowing; ++i) {
    if (auto error = draw_frame()) return error;
  }
  shell_.show();
  for (;;) {
    bool closing = false;
    if (auto error = shell_.take_events(pacing_, closing)) return error;
    if (closing) return std::nullopt;
    const FramePacing::Work work = pacing_.next(FrameScheduler::Clock::now());
    if (work == FramePacing::Work::kDraw) {
      if (auto error = draw_frame()) return error;
      pacing_.frame_drawn();
      shell_.frame_done();
      continue;
    }
    if (work == FramePacing::Work::kStateStep) {
      collect_outcome(app_, *scheduler_);
      shell_.state_stepped();
      continue;
    }
    shell_.wait(pacing_.idle_wait(FrameScheduler::Clock::now()));
  }
}
