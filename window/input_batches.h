// Dear ImGui 1.86 reads the state of mouse buttons and keys once per frame.
// A press and its release that both arrive between two frames cancel out, so
// a quick click or key stroke during a long frame would be lost. The shell
// asks this object about each input event it takes from the system: a release
// of something pressed since the last frame waits until a frame has seen the
// press.
#pragma once

#include <set>

class InputBatches {
 public:
  enum class Kind { kPress, kRelease, kOther };

  // Whether the event (of a button or key named by `id`) must wait for the
  // next frame. The shell then stops taking events until that frame is drawn,
  // so that the order of events is kept.
  bool must_wait(Kind kind, int id) {
    if (kind == Kind::kPress) pressed_.insert(id);
    return kind == Kind::kRelease && pressed_.count(id) > 0;
  }

  // A frame has been drawn: every press so far has been seen.
  void frame_drawn() { pressed_.clear(); }

 private:
  std::set<int> pressed_;
};
