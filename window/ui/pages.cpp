#include "window/ui/pages.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "engine/product.h"
#include "engine/window_texts.h"
#include "imgui.h"
#include "platform/text.h"
#include "window/state/page_logic.h"
#include "window/ui/look.h"
#include "window/ui/widgets.h"

namespace korvel {

namespace {

using widgets::label;

// Points.
constexpr float kBrowseRoom = 110.0f;  // what the folder row leaves for "Parcourir…"
constexpr float kProgressBarHeight = 22.0f;
const ImVec2 kNoteMarginLeftTop{12.0f, 6.0f};
const ImVec2 kNoteMarginRightBottom{8.0f, 6.0f};
constexpr float kNoteBarWidth = 3.0f;

// Moves the next item down by `points` beyond the usual item spacing.
void extra_space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + look::pt(points)); }

// A note box: the note colour at a low alpha as fill, a bar of the full
// colour along the left edge, the text in dark grey over both. As wide as the
// wrapped text needs, at most the area. Recorded as static text.
void note_box(FrameContext& frame, const char* text, ImU32 colour) {
  const look::Palette& colours = look::palette();
  const ImVec2 lead = look::pt(kNoteMarginLeftTop);
  const ImVec2 trail = look::pt(kNoteMarginRightBottom);
  const float available = ImGui::GetContentRegionAvail().x;
  const float wrap_width = available - lead.x - trail.x;
  const auto lines = widgets::text_lines(text, wrap_width);
  float widest = 0.0f;
  for (const line_breaks::Line& line : lines) widest = std::max(widest, line.width);
  // A text that wraps fills the lines up to the wrap width: the box then
  // spans the area, whatever the longest line measures.
  const bool wraps = ImGui::CalcTextSize(text).x > wrap_width;
  const ImVec2 size(wraps ? available : std::min(available, std::ceil(widest) + lead.x + trail.x),
                    static_cast<float>(lines.size()) * ImGui::GetFontSize() + lead.y + trail.y);
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const ImVec2 bottom_right(top_left.x + size.x, top_left.y + size.y);

  ImDrawList* draw = ImGui::GetWindowDrawList();
  if (colours.note_fill_alpha != 0) {
    draw->AddRectFilled(
        top_left, bottom_right,
        (colour & ~IM_COL32_A_MASK) | (ImU32(colours.note_fill_alpha) << IM_COL32_A_SHIFT));
  }
  if (colours.note_edge) draw->AddRect(top_left, bottom_right, colours.note_text);
  draw->AddRectFilled(top_left, ImVec2(top_left.x + look::pt(kNoteBarWidth), bottom_right.y),
                      colour);

  ImGui::SetCursorScreenPos(ImVec2(top_left.x + lead.x, top_left.y + lead.y));
  ImGui::PushStyleColor(ImGuiCol_Text, colours.note_text);
  widgets::draw_lines(text, lines);
  ImGui::PopStyleColor();
  // The box itself is the item that the next one follows.
  ImGui::SetCursorScreenPos(top_left);
  ImGui::Dummy(size);
  frame.controls.add(Control::of(Role::kText, text, widgets::item_rect()));
}

void folder_page(FrameContext& frame) {
  InstallerApp& app = frame.app;
  static const std::string heading = window_texts::kFolderHeading;
  label(frame, heading, look::fonts().strong15);

  // The field and "Parcourir…" on one row, centred on each other.
  const ImVec2 row = ImGui::GetCursorPos();
  const float field_height = ImGui::GetFrameHeight();
  const float button_height = ImGui::GetFontSize() + look::pt(look::kButtonPadding.y) * 2.0f;
  const float row_height = std::max(field_height, button_height);
  ImGui::SetCursorPos(ImVec2(row.x, row.y + (row_height - field_height) * 0.5f));
  // The heading above the field is what a screen reader calls it.
  {
    look::ControlBorder border;
    widgets::text_field(frame, window_texts::kFolderField, heading, app.folder,
                        ImGui::GetContentRegionAvail().x - look::pt(kBrowseRoom));
  }
  ImGui::SameLine();
  ImGui::SetCursorPosY(row.y + (row_height - button_height) * 0.5f);
  bool browse = false;
  {
    look::ButtonPadding padding;
    browse = widgets::button(frame, window_texts::kBrowse, ImVec2(0.0f, 0.0f), Command::kBrowse,
                             true, false, look::palette().plain_ring);
  }
  ImGui::SetCursorPos(row);
  ImGui::Dummy(ImVec2(0.0f, row_height));
  // The dialog blocks this frame until it closes; the lines below already
  // show the folder picked.
  if (browse) frame.perform(Command::kBrowse);

  extra_space(4.0f);
  switch (folder_note(app.folder)) {
    case FolderNote::ProgramFiles:
      note_box(frame, window_texts::kProgramFilesNote, look::palette().warning_note);
      break;
    case FolderNote::AlreadyInstalled:
      note_box(frame, window_texts::kAlreadyInstalledNote, look::palette().information_note);
      break;
    case FolderNote::WillBeCreated:
      label(frame, window_texts::kWillBeCreated, nullptr, look::palette().secondary_text);
      break;
  }

  extra_space(12.0f);
  label(frame,
        platform::format_message(window_texts::kSpaceNeeded,
                                 std::to_string(required_megabytes(app.total_bytes))),
        nullptr, look::palette().secondary_text);
  label(frame, window_texts::kNothingElse, nullptr, look::palette().secondary_text);
}

void progress_page(FrameContext& frame) {
  const InstallerApp& app = frame.app;
  static const std::string heading = window_texts::kInstallingHeading;
  extra_space(30.0f);
  label(frame, heading, look::fonts().strong16);
  label(frame, app.trimmed_folder(), nullptr, look::palette().secondary_text);
  extra_space(10.0f);
  const float fraction = progress_fraction(app.progress->load(), app.total_bytes);
  // The heading is what a screen reader calls the bar.
  look::ControlBorder border;
  widgets::progress_bar(frame, heading, fraction, percent_text(fraction),
                        look::pt(kProgressBarHeight), look::palette().progress_fill);
}

void completion_page(FrameContext& frame, const InstallSummary& summary) {
  const InstallerApp& app = frame.app;
  extra_space(14.0f);
  label(frame, window_texts::kInstalledHeading, look::fonts().strong18, look::palette().success);
  label(frame, app.trimmed_folder(), nullptr, look::palette().secondary_text);
  extra_space(6.0f);
  label(frame, platform::format_message(window_texts::kFilesInstalled,
                                        std::to_string(summary.files_written)));
  if (summary.symbols_kept != 0) {
    label(frame, platform::format_message(window_texts::kSymbolsKept,
                                          std::to_string(summary.symbols_kept)));
  }
  extra_space(10.0f);
  const std::string shortcut =
      platform::format_message(window_texts::kShortcutChoice, product::kNameWithFamily);
  look::ControlBorder border;
  widgets::checkbox(frame, shortcut, app.create_shortcut, Command::kToggleShortcut);
  widgets::checkbox(frame, window_texts::kLaunchChoice, app.launch_after, Command::kToggleLaunch);
}

void failure_page(FrameContext& frame, const InstallFailure& failure) {
  extra_space(20.0f);
  label(frame, window_texts::kFailureHeading, look::fonts().strong16, look::palette().failure);
  extra_space(6.0f);
  label(frame, failure.message);
}

}  // namespace

void draw_central_page(FrameContext& frame) {
  std::visit(PerStage{
                 [&](const ChooseFolder&) { folder_page(frame); },
                 [&](const Installing&) { progress_page(frame); },
                 [&](const Done& done) { completion_page(frame, done.summary); },
                 [&](const Failed& failed) { failure_page(frame, failed.failure); },
             },
             frame.app.stage);
}

}  // namespace korvel
