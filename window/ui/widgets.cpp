#include "window/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "imgui_internal.h"
#include "window/ui/look.h"

namespace korvel {

void FrameContext::perform(Command command) {
  if (carry_out(app, command, services, repaint)) close();
}

namespace widgets {
namespace {

// The focus ring, in points: its thickness, and how far inside the control's
// edge it runs. Inside, so that it never reaches into a margin or onto a
// neighbour.
constexpr float kRingThickness = 2.0f;
constexpr float kRingInset = 3.0f;
constexpr float kFieldRingInset = 2.0f;

// A ring of whole pixels just inside `rect`, `inset` pixels from its edge.
void ring(const Rect& rect, float inset, ImU32 colour) {
  const float t = std::max(1.0f, std::round(look::pt(kRingThickness)));
  const float x0 = std::round(rect.left + inset), y0 = std::round(rect.top + inset);
  const float x1 = std::round(rect.right - inset), y1 = std::round(rect.bottom - inset);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y0 + t), colour);
  draw->AddRectFilled(ImVec2(x0, y1 - t), ImVec2(x1, y1), colour);
  draw->AddRectFilled(ImVec2(x0, y0 + t), ImVec2(x0 + t, y1 - t), colour);
  draw->AddRectFilled(ImVec2(x1 - t, y0 + t), ImVec2(x1, y1 - t), colour);
}

// What a label shows of its text: up to a "##" that makes its id unique.
std::string shown(const char* text) {
  const char* end = ImGui::FindRenderedTextEnd(text);
  return std::string(text, end);
}

bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

}  // namespace

Rect item_rect() {
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  return {min.x, min.y, max.x, max.y};
}

std::vector<line_breaks::Line> text_lines(std::string_view text, float width) {
  const ImFont* font = ImGui::GetFont();
  const float scale = ImGui::GetFontSize() / font->FontSize;
  return line_breaks::break_lines(text, width, [&](char32_t c) {
    // The toolkit draws nothing for a carriage return. Letters beyond its
    // 16-bit glyph table come here as U+FFFD.
    if (c == U'\r') return 0.0f;
    return font->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
  });
}

void draw_lines(std::string_view text, std::span<const line_breaks::Line> lines) {
  // Each line is its own text item, drawn as it is: the toolkit neither
  // wraps it again nor reads a line break into it. Without spacing between
  // them, they stand a line's height apart, as the toolkit's own lines do.
  ImGui::BeginGroup();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
  ImGui::PushTextWrapPos(-1.0f);
  for (const line_breaks::Line& line : lines) {
    ImGui::TextUnformatted(text.data() + line.begin, text.data() + line.end);
  }
  ImGui::PopTextWrapPos();
  ImGui::PopStyleVar();
  ImGui::EndGroup();
}

void label(FrameContext& frame, const std::string& text, ImFont* font, std::optional<ImU32> colour,
           bool wrap) {
  if (font != nullptr) ImGui::PushFont(font);
  if (colour) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
  if (wrap) {
    draw_lines(text, text_lines(text, ImGui::GetContentRegionAvail().x));
  } else {
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
  }
  if (colour) ImGui::PopStyleColor();
  if (font != nullptr) ImGui::PopFont();
  frame.controls.add(Control::of(Role::kText, text, item_rect()));
}

bool button(FrameContext& frame, const char* text, ImVec2 size, Command action, bool enabled,
            bool is_default, ImU32 ring_colour) {
  // In high contrast a button is drawn in its pair, with an edge (thicker for
  // the default one) where its fill may be the bar's own colour.
  const look::Palette& colours = look::palette();
  int pushed_colours = 0;
  int pushed_sizes = 0;
  if (colours.button_text) {
    const ImU32 label = enabled ? *colours.button_text : *colours.disabled_text;
    ImGui::PushStyleColor(ImGuiCol_Text, label);
    ImGui::PushStyleColor(ImGuiCol_Border, label);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize,
                        is_default ? std::round(look::pt(colours.primary_edge)) : 1.0f);
    pushed_colours = 2;
    pushed_sizes = 1;
  }
  ImGui::BeginDisabled(!enabled);
  const bool pressed = ImGui::Button(text, size);
  ImGui::EndDisabled();
  ImGui::PopStyleVar(pushed_sizes);
  ImGui::PopStyleColor(pushed_colours);
  Control control = Control::of(Role::kButton, shown(text), item_rect());
  control.action = action;
  control.enabled = enabled;
  control.is_default = is_default;
  if (ImGui::IsItemActivated()) frame.controls.clicked(control);
  if (frame.controls.add(control)) ring(control.rect, look::pt(kRingInset), ring_colour);
  return pressed && enabled && frame.controls.pointer_press_counts();
}

void checkbox(FrameContext& frame, const std::string& text, const bool& value, Command toggle) {
  // The toolkit flips its own copy; the state changes only through `toggle`,
  // which a press too soon after a page change does not reach.
  bool drawn = value;
  const bool pressed = ImGui::Checkbox(text.c_str(), &drawn);
  Control control = Control::of(Role::kCheckBox, text, item_rect());
  control.action = toggle;
  if (ImGui::IsItemActivated()) frame.controls.clicked(control);
  if (pressed && frame.controls.pointer_press_counts()) frame.perform(toggle);
  control.checked = value;
  if (frame.controls.add(control)) {
    // Around the text, as a dialog shows a focused box, clear of the box.
    const float box = ImGui::GetFrameHeight();
    Rect around = control.rect;
    around.left += box + look::pt(1.0f);
    around.right += look::pt(4.0f);
    ring(around, 0.0f, look::palette().field_ring);
  }
}

namespace {

// The field's text is a std::string that grows as the user types.
int grow_text(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* text = static_cast<std::string*>(data->UserData);
    text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = text->data();
  }
  return 0;
}

}  // namespace

void text_field(FrameContext& frame, const char* id, const std::string& name, std::string& text,
                float width) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiID field = ImGui::GetID(id);
  const bool focused = frame.controls.has_focus(Control::of(Role::kField, name));
  const bool select_all = frame.controls.take_select_all();
  // A field being edited shows its own copy of the text and writes it back
  // every frame: when the text changed since the last frame by other means
  // (a screen reader, the folder dialog), it lets go and takes the keyboard
  // again with the new text.
  const Control* before = frame.controls.find(Role::kField, name);
  if (g.ActiveId == field && before != nullptr && before->value != text) ImGui::ClearActiveID();
  if (!focused || key_pressed(ImGuiKey_Escape)) {
    // Without the focus the field takes no keys. Escape belongs to the page:
    // the field would revert to its text from before the typing.
    if (g.ActiveId == field) ImGui::ClearActiveID();
  } else if (g.ActiveId == 0 && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    // The focus came by the keyboard, with the page, by a screen reader, or
    // the field was left by a click elsewhere: it takes the keyboard again,
    // within this frame, with its text selected or its caret kept. Not while
    // the pointer is pressed, on another control or anywhere: that press
    // would be lost.
    g.NavActivateInputId = field;
    g.NavActivateFlags =
        ImGuiActivateFlags_PreferInput |
        (select_all ? ImGuiActivateFlags_None : ImGuiActivateFlags_TryToPreserveState);
  }
  ImGui::SetNextItemWidth(width);
  ImGui::InputText(id, text.data(), text.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                   grow_text, &text);
  Control control = Control::of(Role::kField, name, item_rect());
  control.value = text;
  if (ImGui::IsItemActivated()) frame.controls.clicked(control);
  if (frame.controls.add(control)) {
    ring(control.rect, look::pt(kFieldRingInset), look::palette().field_ring);
  }
}

void progress_bar(FrameContext& frame, const std::string& name, float fraction,
                  const std::string& text, float height, ImU32 colour) {
  ImGui::PushStyleColor(ImGuiCol_PlotHistogram, colour);
  const std::optional<ImU32> on_fill = look::palette().progress_text_on_fill;
  // In high contrast the percentage is drawn here, in two colours: over the
  // fill in the pair's text colour, beside it in the window's. Placed as the
  // toolkit places it.
  ImGui::ProgressBar(fraction, ImVec2(-FLT_MIN, height), on_fill ? "" : text.c_str());
  ImGui::PopStyleColor();
  if (on_fill) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    min.x += style.FrameBorderSize;
    min.y += style.FrameBorderSize;
    max.x -= style.FrameBorderSize;
    max.y -= style.FrameBorderSize;
    const float fill_right = min.x + (max.x - min.x) * std::clamp(fraction, 0.0f, 1.0f);
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    const ImVec2 at(std::clamp(fill_right + style.ItemSpacing.x, min.x,
                               max.x - size.x - style.ItemInnerSpacing.x),
                    min.y + std::max(0.0f, (max.y - min.y - size.y) * 0.5f));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(min, ImVec2(fill_right, max.y), true);
    draw->AddText(at, *on_fill, text.c_str());
    draw->PopClipRect();
    draw->PushClipRect(ImVec2(fill_right, min.y), max, true);
    draw->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
    draw->PopClipRect();
  }
  Control control = Control::of(Role::kProgressBar, name, item_rect());
  control.value = text;
  frame.controls.add(std::move(control));
}

void graphic(FrameContext& frame, const std::string& name) {
  frame.controls.add(Control::of(Role::kGraphic, name, item_rect()));
}

}  // namespace widgets

}  // namespace korvel
