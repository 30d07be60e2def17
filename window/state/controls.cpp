#include "window/state/controls.h"

#include <algorithm>
#include <utility>

namespace korvel {

Control Control::of(Role role, std::string name, Rect rect) {
  Control control;
  control.role = role;
  control.name = std::move(name);
  control.rect = rect;
  return control;
}

bool Control::focusable() const {
  return enabled && (role == Role::kField || role == Role::kButton || role == Role::kCheckBox);
}

void sort_visually(std::vector<Control>& controls) {
  std::stable_sort(controls.begin(), controls.end(),
                   [](const Control& a, const Control& b) { return a.rect.top < b.rect.top; });
  // Walk down the rows: a control belongs to the current row when its middle
  // lies within the row's height so far; each row then reads left to right.
  auto row = controls.begin();
  while (row != controls.end()) {
    float bottom = row->rect.bottom;
    auto end = row + 1;
    while (end != controls.end() && (end->rect.top + end->rect.bottom) * 0.5f < bottom) {
      bottom = std::max(bottom, end->rect.bottom);
      ++end;
    }
    std::stable_sort(row, end,
                     [](const Control& a, const Control& b) { return a.rect.left < b.rect.left; });
    row = end;
  }
}

std::vector<ControlEvent> control_events(const std::vector<Control>& before,
                                         const std::vector<Control>& after) {
  using Kind = ControlEvent::Kind;
  std::vector<ControlEvent> events;
  const bool same_page =
      before.size() == after.size() &&
      std::equal(before.begin(), before.end(), after.begin(),
                 [](const Control& a, const Control& b) { return a.role == b.role; });
  if (!same_page) {
    // Readers that keep the children they read hear which ones now say
    // something else.
    events.push_back({Kind::kReorder, 0});
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (i >= before.size() || before[i].name != after[i].name) {
        events.push_back({Kind::kNameChange, static_cast<int>(i + 1)});
      }
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (after[i].focused) events.push_back({Kind::kFocus, static_cast<int>(i + 1)});
    }
    return events;
  }
  for (std::size_t i = 0; i < after.size(); ++i) {
    const Control& was = before[i];
    const Control& is = after[i];
    const int child = static_cast<int>(i + 1);
    if (was.name != is.name) events.push_back({Kind::kNameChange, child});
    if (was.value != is.value) events.push_back({Kind::kValueChange, child});
    if (was.enabled != is.enabled || was.checked != is.checked || was.is_default != is.is_default) {
      events.push_back({Kind::kStateChange, child});
    }
    if (is.focused && !was.focused) events.push_back({Kind::kFocus, child});
  }
  return events;
}

}  // namespace korvel
