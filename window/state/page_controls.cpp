#include "window/state/page_controls.h"

#include <algorithm>
#include <utility>

namespace korvel {

PageControls::PageControls(Seconds double_click_time) : double_click_time_(double_click_time) {}

void PageControls::begin_frame(Page page) {
  drawing_.clear();
  drawing_page_ = page;
}

void PageControls::pointer_pressed(Seconds now) { pointer_press_counts_ = !too_soon(now); }

bool PageControls::add(Control control) {
  control.focused = has_focus(control);
  const bool focused = control.focused;
  drawing_.push_back(std::move(control));
  return focused;
}

bool PageControls::has_focus(const Control& control) const {
  return focus_ && focus_->same_as(control);
}

void PageControls::clicked(const Control& control) {
  if (!control.focusable()) return;
  focus_ = control;
  select_all_ = false;
}

bool PageControls::take_select_all() { return std::exchange(select_all_, false); }

bool PageControls::end_frame(Page page, Seconds now) {
  bool draw_again = false;
  if (drawing_page_ != page || page != page_) {
    if (page_) page_changed_at_ = now;
    page_ = page;
    focus_.reset();
    choose_focus_ = true;
    draw_again = true;
  }
  if (drawing_page_ != page) {
    drawing_.clear();
    events_.clear();
    return true;
  }
  sort_visually(drawing_);
  const auto still_there = [&] {
    return std::any_of(drawing_.begin(), drawing_.end(),
                       [&](const Control& c) { return c.focusable() && c.same_as(*focus_); });
  };
  if (choose_focus_ || (focus_ && !still_there())) {
    choose_focus_ = false;
    focus_ = first_focus(drawing_);
    select_all_ = focus_ && focus_->role == Role::kField;
    draw_again = true;
  }
  for (Control& c : drawing_) c.focused = has_focus(c);
  events_ = control_events(record_, drawing_);
  record_ = std::move(drawing_);
  drawing_.clear();
  return draw_again;
}

std::optional<Command> PageControls::key(DialogKey key, bool shift, Seconds now) {
  std::vector<std::size_t> stops;
  for (std::size_t i = 0; i < record_.size(); ++i) {
    if (record_[i].focusable()) stops.push_back(i);
  }
  const auto at = std::find_if(stops.begin(), stops.end(),
                               [&](std::size_t i) { return has_focus(record_[i]); });
  const Control* focused = at != stops.end() ? &record_[*at] : nullptr;
  const auto position = static_cast<std::ptrdiff_t>(at - stops.begin());
  const auto count = static_cast<std::ptrdiff_t>(stops.size());
  const bool presses = !too_soon(now);

  switch (key) {
    case DialogKey::kTab: {
      if (stops.empty()) return std::nullopt;
      std::ptrdiff_t next;
      if (focused == nullptr) {
        next = shift ? count - 1 : 0;
      } else {
        next = (position + (shift ? count - 1 : 1)) % count;
      }
      move_focus(record_[stops[static_cast<std::size_t>(next)]]);
      return std::nullopt;
    }
    case DialogKey::kLeft:
    case DialogKey::kUp:
    case DialogKey::kRight:
    case DialogKey::kDown: {
      // In the field the arrows move the caret.
      if (focused == nullptr || focused->role == Role::kField) return std::nullopt;
      const bool back = key == DialogKey::kLeft || key == DialogKey::kUp;
      const std::ptrdiff_t next =
          std::clamp<std::ptrdiff_t>(position + (back ? -1 : 1), 0, count - 1);
      move_focus(record_[stops[static_cast<std::size_t>(next)]]);
      return std::nullopt;
    }
    case DialogKey::kSpace:
      if (!presses || focused == nullptr || focused->role == Role::kField) return std::nullopt;
      return focused->action;
    case DialogKey::kEnter: {
      if (!presses) return std::nullopt;
      if (focused != nullptr && focused->role == Role::kButton) return focused->action;
      const auto primary = std::find_if(record_.begin(), record_.end(),
                                        [](const Control& c) { return c.is_default && c.enabled; });
      if (primary == record_.end()) return std::nullopt;
      return primary->action;
    }
    case DialogKey::kEscape: {
      if (!presses) return std::nullopt;
      const auto cancel = std::find_if(record_.begin(), record_.end(), [](const Control& c) {
        return c.action == Command::kCancel && c.enabled;
      });
      if (cancel == record_.end()) return std::nullopt;
      return cancel->action;
    }
  }
  return std::nullopt;
}

std::vector<ControlRequest> PageControls::take_requests() { return std::exchange(requests_, {}); }

const Control* PageControls::find(Role role, const std::string& name) const {
  const auto it = std::find_if(record_.begin(), record_.end(),
                               [&](const Control& c) { return c.role == role && c.name == name; });
  return it != record_.end() ? &*it : nullptr;
}

void PageControls::focus(const Control& control) {
  if (control.focusable()) move_focus(control);
}

std::optional<std::size_t> PageControls::focused_index() const {
  for (std::size_t i = 0; i < record_.size(); ++i) {
    if (has_focus(record_[i])) return i;
  }
  return std::nullopt;
}

bool PageControls::too_soon(Seconds when) const {
  return page_changed_at_ && when - *page_changed_at_ < double_click_time_;
}

void PageControls::move_focus(const Control& control) {
  focus_ = control;
  select_all_ = control.role == Role::kField;
}

std::optional<Control> PageControls::first_focus(const std::vector<Control>& controls) const {
  const auto pick = [&](auto&& wanted) -> std::optional<Control> {
    const auto it = std::find_if(controls.begin(), controls.end(),
                                 [&](const Control& c) { return c.focusable() && wanted(c); });
    if (it == controls.end()) return std::nullopt;
    return *it;
  };
  if (auto field = pick([](const Control& c) { return c.role == Role::kField; })) return field;
  if (auto primary = pick([](const Control& c) { return c.is_default; })) return primary;
  return pick([](const Control&) { return true; });
}

}  // namespace korvel
