#include "window/ui/frame.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/window_texts.h"
#include "imgui_internal.h"
#include "window/state/title_and_size.h"
#include "window/ui/button_row.h"
#include "window/ui/buttons.h"
#include "window/ui/header.h"
#include "window/ui/look.h"
#include "window/ui/pages.h"

namespace korvel {

namespace {

// Points.
constexpr float kBandMinHeight = 20.0f;
const ImVec2 kHeaderMargin{24.0f, 16.0f};
constexpr float kAccentLineHeight = 3.0f;
const ImVec2 kButtonBarMargin{24.0f, 12.0f};
const ImVec2 kCentralMargin{28.0f, 18.0f};
constexpr float kSeparatorThickness = 1.0f;

// The toolkit's own keyboard navigation and tabbing are off in every region:
// the window's dialog keys (PageControls) take their place.
constexpr ImGuiWindowFlags kRootFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
    ImGuiWindowFlags_NoNavInputs;
constexpr ImGuiWindowFlags kBandFlags =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
    ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoNavInputs;

// The keys of a dialog, as the toolkit names them. Tab and the arrows repeat
// while held; a key that presses something does not.
struct DialogKeyOf {
  ImGuiKey key;
  DialogKey dialog;
  bool repeats;
};
constexpr DialogKeyOf kDialogKeys[] = {
    {ImGuiKey_Tab, DialogKey::kTab, true},
    {ImGuiKey_Enter, DialogKey::kEnter, false},
    {ImGuiKey_KeyPadEnter, DialogKey::kEnter, false},
    {ImGuiKey_Escape, DialogKey::kEscape, false},
    {ImGuiKey_Space, DialogKey::kSpace, false},
    {ImGuiKey_LeftArrow, DialogKey::kLeft, true},
    {ImGuiKey_RightArrow, DialogKey::kRight, true},
    {ImGuiKey_UpArrow, DialogKey::kUp, true},
    {ImGuiKey_DownArrow, DialogKey::kDown, true},
};

// Carries out a screen reader's request on the control it names, if the page
// still shows it.
void carry_out_request(FrameContext& frame, const ControlRequest& request) {
  const Control* control = frame.controls.find(request.role, request.name);
  if (control == nullptr) return;
  switch (request.kind) {
    case ControlRequest::Kind::kDefaultAction:
      if (control->enabled && control->action != Command::kNone) frame.perform(control->action);
      return;
    case ControlRequest::Kind::kFocus: frame.controls.focus(*control); return;
    case ControlRequest::Kind::kSetValue:
      if (control->role != Role::kField || !control->enabled) return;
      // The field shows it from the next frame on.
      frame.app.folder = request.value;
      return;
  }
}

// Region edges sit on whole pixels, so that fills meet without a blended row.
float whole(float pixels) { return std::floor(pixels + 0.5f); }

// Opens a child window that fills `region` with `fill`, its content inset by
// `margin` (pixels). No border, no rounding. Close it with ImGui::EndChild().
void begin_region(const char* id, const Region& region, ImU32 fill, ImVec2 margin,
                  ImGuiWindowFlags flags) {
  ImGui::SetCursorScreenPos(region.min);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, fill);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
  ImGui::BeginChild(id, ImVec2(region.max.x - region.min.x, region.height()), false, flags);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
}

// Stores a band's measured content height for the next frame; true when it
// was already known.
bool remember(ImGuiStorage& memory, ImGuiID key, float measured) {
  const float known = memory.GetFloat(key, -1.0f);
  if (std::fabs(known - measured) < 0.5f) return true;
  memory.SetFloat(key, measured);
  return false;
}

}  // namespace

void begin_controls(FrameContext& frame) {
  frame.controls.begin_frame(page_of(frame.app.stage));
  if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return;
  frame.controls.pointer_pressed(ImGui::GetTime());
  // While the field has the keyboard the toolkit lets no other control see
  // the pointer, and the field lets go only when it sees a press elsewhere:
  // the bar, drawn before the page, would miss that press. The field lets go
  // first (it keeps the focus unless the press lands on another control).
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.ActiveId == 0 || g.ActiveId != g.InputTextState.ID) return;
  const ImVec2 at = ImGui::GetIO().MousePos;
  const auto& record = frame.controls.record();
  const bool on_field = std::any_of(record.begin(), record.end(), [&](const Control& c) {
    return c.role == Role::kField && c.rect.contains(at.x, at.y);
  });
  if (!on_field) ImGui::ClearActiveID();
}

bool finish_controls(FrameContext& frame) {
  const double now = ImGui::GetTime();
  const Page page = page_of(frame.app.stage);
  bool draw_again = frame.controls.end_frame(page, now);

  // The keys act on the page as drawn, once the field has taken what was
  // typed before them in the same frame. A key that changes the page ends
  // what this frame answers: the rest would act on controls no longer shown.
  const ImGuiIO& io = ImGui::GetIO();
  if (!io.KeyCtrl && !io.KeyAlt && !io.KeySuper) {
    for (const DialogKeyOf& k : kDialogKeys) {
      if (page_of(frame.app.stage) != page) break;
      if (!ImGui::IsKeyPressed(ImGui::GetKeyIndex(k.key), k.repeats)) continue;
      draw_again = true;
      if (const std::optional<Command> command = frame.controls.key(k.dialog, io.KeyShift, now)) {
        frame.perform(*command);
      }
    }
  }
  for (const ControlRequest& request : frame.controls.take_requests()) {
    if (page_of(frame.app.stage) != page) break;
    carry_out_request(frame, request);
    draw_again = true;
  }
  return draw_again;
}

FrameRegions run_frame(InstallerApp& app, PageControls& controls,
                       const std::shared_ptr<RepaintRequester>& repaint, const CloseRequest& close,
                       const WindowServices& services) {
  // This frame's share of the window's handle; released when the frame ends.
  FrameContext frame{app, controls, services, repaint, close};
  collect_outcome(app, *frame.repaint);
  begin_controls(frame);

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 origin = viewport->Pos;
  const float width = viewport->Size.x;
  const float height = viewport->Size.y;
  ImGui::SetNextWindowPos(origin);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin(title_and_size::kApplicationName, nullptr, kRootFlags);
  ImGui::PopStyleVar(3);
  ImGuiStorage& memory = *ImGui::GetStateStorage();
  bool settled = true;
  FrameRegions regions;

  // 1. Header band: as tall as its content plus its margins.
  const ImGuiID header_key = ImGui::GetID(window_texts::kHeaderMeasure);
  const float header_content = memory.GetFloat(header_key, 0.0f);
  const float header_height =
      whole(std::max(look::pt(kBandMinHeight), header_content + look::pt(kHeaderMargin.y) * 2.0f));
  regions.header = {origin, ImVec2(origin.x + width, origin.y + header_height)};
  begin_region(window_texts::kHeaderRegion, regions.header, look::palette().header_fill,
               look::pt(kHeaderMargin), kBandFlags | ImGuiWindowFlags_NoNav);
  ImGui::BeginGroup();
  draw_header(frame);
  ImGui::EndGroup();
  settled &= remember(memory, header_key, ImGui::GetItemRectSize().y);
  ImGui::EndChild();

  // 2. Accent line, exactly 3 points whatever the content around it.
  const float line_height = std::max(1.0f, whole(look::pt(kAccentLineHeight)));
  regions.accent_line = {ImVec2(origin.x, regions.header.max.y),
                         ImVec2(origin.x + width, regions.header.max.y + line_height)};
  begin_region(window_texts::kAccentLineRegion, regions.accent_line, look::palette().accent_line,
               ImVec2(0.0f, 0.0f), kBandFlags | ImGuiWindowFlags_NoNav);
  ImGui::EndChild();

  // 3. Button bar at the bottom: one row, the version label at the left and
  // the stage's buttons from the right edge, all centred vertically. Drawn
  // before the central area so that a stage a button sets shows at once.
  const ImGuiID bar_key = ImGui::GetID(window_texts::kButtonBarMeasure);
  const float row_height = memory.GetFloat(bar_key, ImGui::GetTextLineHeight());
  const float bar_height =
      whole(std::max(look::pt(kBandMinHeight), row_height + look::pt(kButtonBarMargin.y) * 2.0f));
  regions.button_bar = {ImVec2(origin.x, origin.y + height - bar_height),
                        ImVec2(origin.x + width, origin.y + height)};
  begin_region(window_texts::kButtonBarRegion, regions.button_bar, look::palette().button_bar_fill,
               look::pt(kButtonBarMargin), kBandFlags | ImGuiWindowFlags_NavFlattened);
  {
    // The thin line on the edge that faces the central area.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(regions.button_bar.min, regions.button_bar.max, false);
    draw->AddRectFilled(
        regions.button_bar.min,
        ImVec2(regions.button_bar.max.x,
               regions.button_bar.min.y + std::max(1.0f, whole(look::pt(kSeparatorThickness)))),
        ImGui::GetColorU32(ImGuiCol_Separator));
    draw->PopClipRect();
  }
  const ImVec2 row_origin = ImGui::GetCursorScreenPos();
  static const std::string version_label = title_and_size::version_label();
  const float text_height = ImGui::GetTextLineHeight();
  ImGui::SetCursorScreenPos(
      ImVec2(row_origin.x, std::floor(row_origin.y + (row_height - text_height) * 0.5f)));
  widgets::label(frame, version_label, nullptr, look::palette().bar_text, false);
  ButtonRow area(regions.button_bar.max.x - look::pt(kButtonBarMargin.x), row_origin.y, row_height,
                 ImGui::GetStyle().ItemSpacing.x);
  draw_stage_buttons(frame, area);
  settled &= remember(memory, bar_key, std::max(text_height, area.tallest()));
  ImGui::EndChild();

  // 4. Central area: what the bands leave.
  regions.central = {ImVec2(origin.x, regions.accent_line.max.y),
                     ImVec2(origin.x + width, regions.button_bar.min.y)};
  begin_region(window_texts::kCentralRegion, regions.central, look::palette().central_fill,
               look::pt(kCentralMargin),
               ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NavFlattened |
                   ImGuiWindowFlags_NoNavInputs);
  draw_central_page(frame);
  ImGui::EndChild();

  ImGui::End();
  if (finish_controls(frame)) settled = false;
  if (!settled) frame.repaint->request_repaint();
  return regions;
}

}  // namespace korvel
