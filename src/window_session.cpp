#include "src/window_session.h"

#include <utility>
#include <variant>

#include "package_info.h"
#include "window/text_and_pictures/glyph_coverage.h"
#include "window/ui/frame.h"
#include "window/ui/look.h"

namespace korvel {

SessionState::SessionState(std::optional<TextureId> logo, double double_click_seconds,
                           std::function<void()> wake)
    : app(logo, kPackageTotalBytes),
      controls(double_click_seconds),
      scheduler(std::make_shared<FrameScheduler>(std::move(wake))) {}

SessionState::~SessionState() { scheduler->detach(); }

WindowSession::WindowSession(WindowShell& shell, SessionState& state, WindowServices services)
    : shell_(shell),
      state_(state),
      services_(std::move(services)),
      pacing_(state.scheduler),
      close_([&shell] { shell.request_close(); }) {}

platform::MaybeError WindowSession::draw_frame() {
  shell_.begin_frame();
  ImGui::NewFrame();
  run_frame(state_.app, state_.controls, state_.scheduler, close_, services_);
  ImGui::Render();
  if (auto error = shell_.present(ImGui::GetDrawData())) return error;
  shell_.frame_shown();
  // Letters the frame showed for the first time (a folder typed or picked, a
  // system message) join the font atlas now; the next frame draws them.
  if (look::cover(outside_texts(state_.app))) {
    shell_.fonts_changed();
    state_.scheduler->request_repaint();
  }
  return std::nullopt;
}

platform::MaybeError WindowSession::run() {
  for (int i = 0; i < FramePacing::kFramesBeforeShowing; ++i) {
    if (auto error = draw_frame()) return error;
  }
  shell_.show();
  bool hidden = false;
  for (;;) {
    bool closing = false;
    if (auto error = shell_.take_events(pacing_, closing)) return error;
    if (closing && !hidden) {
      if (close_window(state_.app) == Closing::kNow) return std::nullopt;
      // Gone for the person at once; the process lives on until the file
      // being written is complete and the installation has said so.
      shell_.hide();
      pacing_.hide();
      hidden = true;
      state_.scheduler->request_repaint();
    }
    const FramePacing::Work work = pacing_.next(FrameScheduler::Clock::now());
    if (work == FramePacing::Work::kDraw) {
      if (auto error = draw_frame()) return error;
      pacing_.frame_drawn();
      shell_.frame_done();
      continue;
    }
    if (work == FramePacing::Work::kStateStep) {
      collect_outcome(state_.app, *state_.scheduler);
      shell_.state_stepped();
      if (hidden && !std::holds_alternative<Installing>(state_.app.stage)) return std::nullopt;
      continue;
    }
    shell_.wait(pacing_.idle_wait(FrameScheduler::Clock::now()));
  }
}

}  // namespace korvel
