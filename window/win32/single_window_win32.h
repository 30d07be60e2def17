// Windows only. One installer window at a time in the user's session: a
// second installer started while the window of a first one is open brings
// that window to the front instead of opening its own, so that two
// installations never write into the same folder side by side.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

namespace korvel {

class SingleWindow {
 public:
  SingleWindow() = default;
  // Gives the claim up (the process's end does the same).
  ~SingleWindow();
  SingleWindow(const SingleWindow&) = delete;
  SingleWindow& operator=(const SingleWindow&) = delete;

  // Claims the session's installer window, before this process creates its
  // own. True when this process may open its window: it holds the claim
  // until this object is destroyed, or nobody can have it (see below).
  // False when another installer holds it and shows its window: that window
  // is brought to the front, restored if minimised, and this process has
  // nothing more to do. While the holder shows no window this process waits
  // (single_instance::next_step): it takes the claim over if the holder ends;
  // it waits for a window that is made but still hidden (an installer
  // drawing its first picture, which can take seconds) up to a minute, and
  // for a holder that has made no window (a stuck installer, or another
  // program using the name) about 3 s; then it opens its own window rather
  // than end with nothing shown.
  bool claim();

 private:
  HANDLE mutex_ = nullptr;
  bool owned_ = false;
};

}  // namespace korvel
