// The window's controls from one frame to the next, as a dialog keeps them:
// the record of the last frame drawn (window/state/controls.h), the keyboard focus
// and what the dialog keys do, the guard that keeps a press meant for one
// page from landing on the next, and what a screen reader asked for.
// Portable, with no GUI toolkit: the frame feeds it what the toolkit saw;
// the tests feed it by hand. GUI thread only.
//
// The focus order is the record's visual order (window/state/controls.h): Tab and
// Shift+Tab cycle through every enabled field, button and box of the page;
// the arrows step through them without wrapping, except in the field, whose
// caret they move. Space presses the focused button or ticks the focused box;
// Enter presses the focused button, or else the page's default button when
// it is enabled; Escape presses the control that cancels ("Annuler"), where
// there is one, and nothing elsewhere.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "window/state/controls.h"
#include "window/state/installer_app.h"

namespace korvel {

// The keys the window answers to as a dialog does.
enum class DialogKey { kTab, kEnter, kEscape, kSpace, kLeft, kRight, kUp, kDown };

// What a screen reader asked of a control, named as it was recorded.
struct ControlRequest {
  enum class Kind {
    kDefaultAction,  // press the button, tick or untick the box
    kFocus,          // give it the keyboard focus
    kSetValue,       // replace the field's text with `value`
  };
  Kind kind;
  Role role;
  std::string name;
  std::string value;
};

class PageControls {
 public:
  using Seconds = double;

  // Presses are ignored for this long after the page changed unless the
  // system says otherwise (Windows' own default).
  static constexpr Seconds kDefaultDoubleClickTime = 0.5;

  explicit PageControls(Seconds double_click_time = kDefaultDoubleClickTime);

  // The system's double-click time: a press that comes sooner than this
  // after the page changed activates nothing.
  void set_double_click_time(Seconds seconds) { double_click_time_ = seconds; }

  // ---- While a frame is drawn.

  // Starts the frame's record; `page` is the page the drawing starts on.
  void begin_frame(Page page);

  // The pointer's primary button went down at `now` (the toolkit's clock).
  void pointer_pressed(Seconds now);

  // Whether the pointer press under way may activate a control, down to its
  // release: false when it came within the double-click time after the
  // page changed.
  bool pointer_press_counts() const { return pointer_press_counts_; }

  // Adds a control as the page draws it. True when it has the keyboard
  // focus, which the page then shows.
  bool add(Control control);

  // Whether `control` (role and name) has the keyboard focus.
  bool has_focus(const Control& control) const;

  // The pointer went down on `control`: it takes the focus, as in a dialog.
  void clicked(const Control& control);

  // True once after the focus came to the field by the keyboard, by a new
  // page or by a screen reader: the field then selects its whole text.
  bool take_select_all();

  // ---- Once the frame is drawn.

  // Ends the frame's record. `page` is the page at the end of the drawing:
  // a button pressed during the drawing may have changed it, and such a
  // frame's record mixes two pages, so it is dropped. A new page gets its first focus: the field if
  // it has one, otherwise the default button when it is enabled, otherwise the first control that
  // takes the focus. A page change after the first page starts the guard at `now`. True when the
  // focus moved without the frame showing it yet, or the record was dropped: the window should draw
  // again.
  bool end_frame(Page page, Seconds now);

  // A dialog key pressed at `now`, Shift held or not, acting on the last
  // record: moves the focus, or returns the command of the control it
  // presses. Nothing is pressed within the double-click time after a page
  // change.
  std::optional<Command> key(DialogKey key, bool shift, Seconds now);

  // A screen reader's request, carried out by the next frame (the window
  // wakes its loop); never acts at once, so that the stage changes only
  // inside a frame.
  void request(ControlRequest request) { requests_.push_back(std::move(request)); }
  std::vector<ControlRequest> take_requests();

  // The control of the last record with this role and name, or null.
  const Control* find(Role role, const std::string& name) const;

  // Gives the focus to `control`, as a screen reader asks.
  void focus(const Control& control);

  // The last frame's controls, in visual order; child n of the accessible
  // tree is record()[n - 1].
  const std::vector<Control>& record() const { return record_; }

  // What changed from the record before it to the last one.
  const std::vector<ControlEvent>& events() const { return events_; }

  // Where the focus is in record(), if anywhere.
  std::optional<std::size_t> focused_index() const;

 private:
  bool too_soon(Seconds when) const;
  void move_focus(const Control& control);
  std::optional<Control> first_focus(const std::vector<Control>& controls) const;

  Seconds double_click_time_;
  std::optional<Seconds> page_changed_at_;
  std::optional<Page> page_;          // the page of record_, none before the first
  std::optional<Page> drawing_page_;  // the page drawing_ started on
  bool choose_focus_ = true;
  std::optional<Control> focus_;
  bool select_all_ = false;
  bool pointer_press_counts_ = true;
  std::vector<Control> drawing_;
  std::vector<Control> record_;
  std::vector<ControlEvent> events_;
  std::vector<ControlRequest> requests_;
};

}  // namespace korvel
