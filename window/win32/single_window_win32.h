// Windows only. One installer window at a time in the user's session: a
// second installer started while the window of a first one is open brings
// that window to the front instead of opening its own, so that two
// installations never write into the same folder side by side.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

class SingleWindow {
 public:
  SingleWindow() = default;
  // Gives the claim up (the process's end does the same).
  ~SingleWindow();
  SingleWindow(const SingleWindow&) = delete;
  SingleWindow& operator=(const SingleWindow&) = delete;

  // Claims the session's installer window, before this process creates its
  // own. True when this process may open it: it holds the claim until this
  // object is destroyed. False when another installer holds it: once that
  // installer's window shows (it may be starting, and its first picture can
  // take seconds), that window is brought to the front, restored if
  // minimised, and this process has nothing more to do. When the other
  // installer ends before its window shows, this process takes the claim
  // over; after kPatience without either, it gives up (false) rather than
  // open a second window beside a stuck one.
  bool claim();

  static constexpr DWORD kPatience = 60'000;  // milliseconds

 private:
  HANDLE mutex_ = nullptr;
  bool owned_ = false;
};
