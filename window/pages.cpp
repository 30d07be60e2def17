#include "window/pages.h"

#include <algorithm>
#include <optional>
#include <string>
#include <variant>

#include "actions/shortcut.h"
#include "imgui.h"
#include "platform/text.h"
#include "window/look.h"
#include "window/page_logic.h"

namespace {

// Points.
constexpr float kBrowseRoom = 110.0f;  // what the folder row leaves for "Parcourir…"
constexpr float kProgressBarHeight = 22.0f;
const ImVec2 kNoteMarginLeftTop{12.0f, 6.0f};
const ImVec2 kNoteMarginRightBottom{8.0f, 6.0f};
constexpr float kNoteBarWidth = 3.0f;
constexpr int kNoteFillAlpha = 20;

// Moves the next item down by `points` beyond the usual item spacing.
void extra_space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + look::pt(points)); }

// A label that wraps at the area's right edge, in `font` (none: the default)
// and `colour` (none: the theme's text colour). Line breaks in `text` start
// new lines; nothing in it is read as a format.
void label(const std::string& text, ImFont* font = nullptr,
           std::optional<ImU32> colour = std::nullopt) {
  if (font != nullptr) ImGui::PushFont(font);
  if (colour) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  if (colour) ImGui::PopStyleColor();
  if (font != nullptr) ImGui::PopFont();
}

// A note box: the note colour at a low alpha as fill, a bar of the full
// colour along the left edge, the text in dark grey over both. As wide as the
// wrapped text needs, at most the area.
void note_box(const char* text, ImU32 colour) {
  const ImVec2 lead = look::pt(kNoteMarginLeftTop);
  const ImVec2 trail = look::pt(kNoteMarginRightBottom);
  const float available = ImGui::GetContentRegionAvail().x;
  const float wrap_width = available - lead.x - trail.x;
  const ImVec2 text_size = ImGui::CalcTextSize(text, nullptr, false, wrap_width);
  // A text that wraps fills the lines up to the wrap width: the box then
  // spans the area, whatever the longest line measures.
  const bool wraps = ImGui::CalcTextSize(text).x > wrap_width;
  const ImVec2 size(wraps ? available : std::min(available, text_size.x + lead.x + trail.x),
                    text_size.y + lead.y + trail.y);
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const ImVec2 bottom_right(top_left.x + size.x, top_left.y + size.y);

  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(top_left, bottom_right,
                      (colour & ~IM_COL32_A_MASK) | (ImU32(kNoteFillAlpha) << IM_COL32_A_SHIFT));
  draw->AddRectFilled(top_left, ImVec2(top_left.x + look::pt(kNoteBarWidth), bottom_right.y),
                      colour);

  ImGui::SetCursorScreenPos(ImVec2(top_left.x + lead.x, top_left.y + lead.y));
  ImGui::PushStyleColor(ImGuiCol_Text, look::kNoteText);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + size.x - lead.x - trail.x);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  // The box itself is the item that the next one follows.
  ImGui::SetCursorScreenPos(top_left);
  ImGui::Dummy(size);
}

// Binds a single-line text field to a std::string, which grows as the user
// types.
int grow_text(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* text = static_cast<std::string*>(data->UserData);
    text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = text->data();
  }
  return 0;
}

bool text_field(const char* id, std::string& text) {
  return ImGui::InputText(id, text.data(), text.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                          grow_text, &text);
}

void folder_page(InstallerApp& app, const FolderPicker& pick) {
  label("Dossier d'installation", look::fonts().strong15);

  // The field and "Parcourir…" on one row, centred on each other.
  const ImVec2 row = ImGui::GetCursorPos();
  const float field_height = ImGui::GetFrameHeight();
  const float button_height = ImGui::GetFontSize() + look::pt(look::kButtonPadding.y) * 2.0f;
  const float row_height = std::max(field_height, button_height);
  ImGui::SetCursorPos(ImVec2(row.x, row.y + (row_height - field_height) * 0.5f));
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - look::pt(kBrowseRoom));
  text_field("##dossier", app.folder);
  ImGui::SameLine();
  ImGui::SetCursorPosY(row.y + (row_height - button_height) * 0.5f);
  bool browse = false;
  {
    look::ButtonPadding padding;
    browse = ImGui::Button("Parcourir…");
  }
  ImGui::SetCursorPos(row);
  ImGui::Dummy(ImVec2(0.0f, row_height));
  if (browse) {
    // The dialog blocks this frame until it closes.
    if (std::optional<std::string> picked = browse_for_folder(app.trimmed_folder(), pick)) {
      app.folder = std::move(*picked);
    }
  }

  extra_space(4.0f);
  switch (folder_note(app.folder)) {
    case FolderNote::ProgramFiles:
      note_box(
          "KORVEL doit pouvoir écrire dans son dossier (mises à jour, profils de cabinet). "
          "Dans « Program Files », ce n'est possible qu'avec les droits d'administrateur : "
          "préférez C:\\KORVEL.",
          look::kWarning);
      break;
    case FolderNote::AlreadyInstalled:
      note_box(
          "KORVEL est déjà installé ici. Le programme et l'aide seront remplacés ; vos "
          "symboles, profils et réglages sont conservés.",
          look::kAccent);
      break;
    case FolderNote::WillBeCreated:
      label("Le dossier sera créé s'il n'existe pas.", nullptr, look::kSecondaryText);
      break;
  }

  extra_space(12.0f);
  label(platform::format_message("Espace nécessaire : {} Mo environ.",
                       std::to_string(required_megabytes(app.total_bytes))),
        nullptr, look::kSecondaryText);
  label("Rien d'autre à installer : Windows 10 ou 11, 64 bits.", nullptr, look::kSecondaryText);
}

void progress_page(const InstallerApp& app) {
  extra_space(30.0f);
  label("Installation en cours…", look::fonts().strong16);
  label(app.trimmed_folder(), nullptr, look::kSecondaryText);
  extra_space(10.0f);
  const float fraction = progress_fraction(app.progress->load(), app.total_bytes);
  ImGui::PushStyleColor(ImGuiCol_PlotHistogram, look::kAccent);
  ImGui::ProgressBar(fraction, ImVec2(-FLT_MIN, look::pt(kProgressBarHeight)),
                     percent_text(fraction).c_str());
  ImGui::PopStyleColor();
}

void completion_page(InstallerApp& app, const InstallSummary& summary) {
  extra_space(14.0f);
  label("✔ KORVEL est installé", look::fonts().strong18, look::kSuccess);
  label(app.trimmed_folder(), nullptr, look::kSecondaryText);
  extra_space(6.0f);
  label(platform::format_message("{} fichiers installés.", std::to_string(summary.files_written)));
  if (summary.symbols_kept != 0) {
    label(platform::format_message("{} symboles déjà présents ont été conservés tels quels.",
                         std::to_string(summary.symbols_kept)));
  }
  extra_space(10.0f);
  const std::string shortcut =
      platform::format_message("Créer le raccourci « {} » sur le bureau", kShortcutName);
  ImGui::Checkbox(shortcut.c_str(), &app.create_shortcut);
  ImGui::Checkbox("Lancer KORVEL", &app.launch_after);
}

void failure_page(const InstallFailure& failure) {
  extra_space(20.0f);
  label("L'installation n'a pas abouti", look::fonts().strong16, look::kFailure);
  extra_space(6.0f);
  label(failure.message);
}

}  // namespace

void draw_central_page(InstallerApp& app, const FolderPicker& pick) {
  std::visit(PerStage{
                 [&](const ChooseFolder&) { folder_page(app, pick); },
                 [&](const Installing&) { progress_page(app); },
                 [&](const Done& done) { completion_page(app, done.summary); },
                 [&](const Failed& failed) { failure_page(failed.failure); },
             },
             app.stage);
}
