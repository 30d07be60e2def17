// What the installer tells the person who started it when its window cannot
// open, or stops drawing for good: the text of a box (a double-clicked
// installer has no visible standard error) and the exit status. The French
// texts are in engine/window_texts.h; the technical detail that ends the box
// is the system's and the graphics back-end's own English, which standard
// error carries too.
// Portable: the Windows shell shows the box, the tests read the texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "window/state/installer_app.h"

namespace korvel {

namespace window_failure {

// Whether the window may open. Not on a window station nobody sees
// (`station_visible` false: a service, SYSTEM in session 0), where the window
// or the box that reports it would wait unseen until a deployment tool's
// time limit. When the system cannot say (none), it opens.
bool can_be_seen(std::optional<bool> station_visible);

// What could not be had.
enum class Trouble {
  kNoWindow,        // the window itself, or its input
  kNoDirect3D,      // no Direct3D 12 device, or none that can draw the window
  kDrawingStopped,  // the device was lost and not made again, or refused a frame
};

// What the person is told, and how the process ends.
struct Report {
  std::string text;  // the box's text, paragraphs apart by an empty line
  int status;        // the process's exit status
};

// The window could not open: why, the way without it, the detail; status 1.
Report cannot_open(Trouble why, std::string_view detail);

// The window stopped drawing for good and no installation runs any more:
// after a successful installation, that it is done and where, and that the
// shortcut and the launch were not made, with status 0; otherwise as
// cannot_open(kDrawingStopped), with the failure page's message when an
// attempt failed.
Report stopped_drawing(const InstallerApp& app, std::string_view detail);

}  // namespace window_failure

}  // namespace korvel
