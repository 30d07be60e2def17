// The record of what a frame drew: each control as the page drew it, with
// its role, name, value, state, place and what activating it does. The
// keyboard's focus order, its keys and what a screen reader hears are all
// read from this record, so that they cannot drift from what is seen.
// Portable, with no GUI toolkit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "window/state/installer_app.h"

namespace korvel {

// What a control is to the user.
enum class Role {
  kText,         // a label, a heading, a note
  kGraphic,      // the banner
  kField,        // the folder field: its value is the text
  kButton,       // a push button
  kCheckBox,     // a choice that is ticked or not
  kProgressBar,  // its value is the percentage shown
};

// A rectangle in pixels of the window's client area.
struct Rect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  bool operator==(const Rect&) const = default;
  bool contains(float x, float y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct Control {
  Role role = Role::kText;
  std::string name;   // the label, or the text itself; a field's and a bar's: the heading above
  std::string value;  // a field's text, a progress bar's percentage; empty otherwise
  Rect rect;
  Command action = Command::kNone;  // what activating it does
  bool enabled = true;
  bool checked = false;     // a ticked box
  bool is_default = false;  // the page's primary button, which Enter presses
  bool focused = false;     // has the keyboard focus (set from the focus, not by the page)

  bool operator==(const Control&) const = default;

  // A control of `role` named `name` at `rect`: enabled, with no value, no
  // state and no action until the caller sets them.
  static Control of(Role role, std::string name, Rect rect = {});

  // Tab and the arrows reach it: an enabled field, button or box.
  bool focusable() const;
  // The same control of the same page, whatever its state: role and name.
  bool same_as(const Control& other) const { return role == other.role && name == other.name; }
};

// Puts controls in the order in which a reader of the window meets them:
// rows from top to bottom, each row from left to right. Controls whose
// heights overlap by their middles share a row (the field and "Parcourir…",
// the version label and the bar's buttons).
void sort_visually(std::vector<Control>& controls);

// What changed between two records of the window, as a screen reader is told
// it. `child` numbers a control from 1 in visual order; 0 is the window's
// client area itself.
struct ControlEvent {
  enum class Kind {
    kReorder,      // the page changed: other controls (child 0)
    kFocus,        // the keyboard focus is now on `child`
    kNameChange,   // `child` shows another text
    kValueChange,  // the field's text or the progress moved
    kStateChange,  // enabled, ticked or default changed
  };
  Kind kind;
  int child;
  bool operator==(const ControlEvent&) const = default;
};

// The events that take a reader from `before` to `after` (both in visual
// order). A record whose roles differ is another page: one reorder event, a
// name change for each child that now says something else, then the focus.
// Otherwise one event per change, in order.
std::vector<ControlEvent> control_events(const std::vector<Control>& before,
                                         const std::vector<Control>& after);

}  // namespace korvel
