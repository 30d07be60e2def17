// ThreadSanitizer: these tests start threads.
// The pages and the button bar, drawn with the GUI toolkit but no window or
// renderer: the toolkit's text log shows what a frame drew, and pointer and
// key input is fed to it as a platform back-end would.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "expected_look.h"
#include "imgui.h"
#include "page_gui.h"
#include "platform/fs.h"
#include "test_support.h"
#include "window/state/page_logic.h"
#include "window/ui/buttons.h"
#include "window/ui/frame.h"
#include "window/ui/look.h"
#include "window/ui/pages.h"

using namespace korvel;

namespace {

using Gui = test::PageGui;
using test::fake_dialog;
using test::g_dialog_answer;
using test::g_dialog_start;
using test::g_dialog_title;
using test::g_installed_into;
using test::g_launches;
using test::g_shortcuts;
using test::has;
using test::kFakeServices;
using test::wait_for_outcome;

constexpr std::uint64_t kTotal = test::kSampleTotalBytes;
constexpr float kBarRight = test::HeadlessGui::kBarRight;
constexpr float kBarTop = test::HeadlessGui::kBarTop;
constexpr float kRowHeight = test::HeadlessGui::kRowHeight;

// The centre of the n-th button (0: the right edge) of a bar holding these
// buttons (label, primary look), placed from the right edge.
ImVec2 button_centre(std::initializer_list<std::pair<const char*, bool>> buttons, int n) {
  float right = kBarRight;
  int i = 0;
  for (const auto& [label, primary] : buttons) {
    const ImVec2 size = ButtonRow::button_size(
        label, primary ? look::pt(expected::kPrimaryButton) : ImVec2(0.0f, 0.0f));
    if (i++ == n) return ImVec2(right - size.x / 2.0f, kBarTop + kRowHeight / 2.0f);
    right -= size.x + look::pt(8.0f);
  }
  return ImVec2(-1.0f, -1.0f);
}

ImVec2 installer_centre() { return button_centre({{"Installer", true}, {"Annuler", false}}, 0); }

TEST(PagesTest, EachStageShowsItsPageAndButtons) {
  const test::ScratchDir scratch;
  test::write_file(scratch.path() / "Ancien" / "vantorel.exe", "MZ");
  // The notes as the page draws them, in lines: a line never starts with
  // ";", ":" or "»", nor ends with "«".
  const char* program_files =
      "KORVEL doit pouvoir écrire dans son dossier (mises à jour, profils de\n"
      "cabinet). Dans « Program Files », ce n'est possible qu'avec les droits\n"
      "d'administrateur : préférez C:\\KORVEL.";
  const char* installed =
      "KORVEL est déjà installé ici. Le programme et l'aide seront remplacés ;\n"
      "vos symboles, profils et réglages sont conservés.";
  const char* created = "Le dossier sera créé s'il n'existe pas.";
  const char* space = "Espace nécessaire : 90 Mo environ.";
  const char* prerequisites = "Rien d'autre à installer : Windows 10 ou 11, 64 bits.";
  const struct Case {
    const char* name;
    Stage stage;
    std::string folder;
    std::uint64_t counter;
    std::vector<std::string> page, absent;
    const char* bar;
  } cases[] = {
      {"start",
       ChooseFolder{},
       "C:\\KORVEL",
       0,
       {"Dossier d'installation", "{ C:\\KORVEL }", "[ Parcourir… ]", created, space,
        prerequisites},
       {program_files, installed},
       "[ Installer ] [ Annuler ]"},
      {"program files",
       ChooseFolder{},
       "d:\\PROGRAM FILES (x86)\\KORVEL",
       0,
       {program_files, space, prerequisites},
       {installed, created},
       "[ Installer ] [ Annuler ]"},
      {"installed, with spaces around",
       ChooseFolder{},
       " " + scratch.sub("Ancien") + "\t",
       0,
       {"{  " + scratch.sub("Ancien") + "\t }", installed},
       {program_files, created},
       "[ Installer ] [ Annuler ]"},
      {"installing",
       Installing{},
       "  D:\\Logiciels\\KORVEL ",
       kTotal * 999 / 1000,
       {"Installation en cours…", "\nD:\\Logiciels\\KORVEL\n99%"},
       {"  D:"},
       "[ Installation… ]"},
      {"installing, past the total",
       Installing{},
       "C:\\KORVEL",
       kTotal + 5,
       {"100%"},
       {},
       "[ Installation… ]"},
      {"done",
       Done{InstallSummary{1234, 0}},
       " C:\\KORVEL",
       0,
       {"✔ KORVEL est installé", "C:\\KORVEL", "1234 fichiers installés.",
        "[x] Créer le raccourci « KORVEL - Vantorel » sur le bureau", "[x] Lancer KORVEL"},
       {"symboles"},
       "[ Terminer ]"},
      {"done, one symbol kept",
       Done{InstallSummary{420, 1}},
       "C:\\KORVEL",
       0,
       {"420 fichiers installés.", "1 symboles déjà présents ont été conservés tels quels."},
       {},
       "[ Terminer ]"},
      {"failed",
       Failed{InstallFailure{"Première ligne.\n\n(détails : 100% faux)"}},
       "C:\\KORVEL",
       0,
       {"L'installation n'a pas abouti", "Première ligne.\n\n(détails : 100% faux)"},
       {},
       "[ Fermer ] [ Réessayer ]"},
      // A folder wider than a line is cut after a separator.
      {"failed, with a long folder",
       Failed{
           InstallFailure{"Impossible de créer le dossier "
                          "D:\\Projets\\Agence_d_architecture_Durand_et_associés\\Logiciels_"
                          "de_dessin_assisté_par_ordinateur\\KORVEL : Accès refusé. (os error 5)"}},
       "C:\\KORVEL",
       0,
       {"Impossible de créer le dossier\n"
        "D:\\Projets\\Agence_d_architecture_Durand_et_associés\\\n"
        "Logiciels_de_dessin_assisté_par_ordinateur\\KORVEL : Accès refusé. (os error\n"
        "5)"},
       {},
       "[ Fermer ] [ Réessayer ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gui gui;
    InstallerApp app(std::nullopt, kTotal);
    app.stage = c.stage;
    app.folder = c.folder;
    app.progress->store(c.counter);
    gui.frame(app);
    for (const std::string& text : c.page)
      EXPECT_TRUE(has(gui.page, text)) << text << "\n" << gui.page;
    for (const std::string& text : c.absent) EXPECT_FALSE(has(gui.page, text)) << text;
    EXPECT_EQ(gui.bar, c.bar);
    EXPECT_EQ(app.stage, c.stage) << "drawing alone changes nothing";
    EXPECT_EQ(gui.closes, 0);
  }
}

// The bar of the real frame: the first button at the right margin, in the
// accent blue, at least 110 x 30, centred in the bar.
TEST(PagesTest, TheBarPlacesButtonsFromTheRightEdge) {
  Gui gui;
  InstallerApp app(std::nullopt, kTotal);
  for (int i = 0; i < 2; ++i) gui.window_frame(app, kFakeServices);
  // The accent-filled rectangle below the accent line is "Installer".
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawVert& v : list->VtxBuffer) {
      if (v.col != expected::kAccent || v.pos.y < 300.0f) continue;
      x0 = std::min(x0, v.pos.x);
      x1 = std::max(x1, v.pos.x);
      y0 = std::min(y0, v.pos.y);
      y1 = std::max(y1, v.pos.y);
    }
  }
  EXPECT_EQ(x1, 560.0f - 24.0f);
  EXPECT_GE(x1 - x0, 110.0f);
  EXPECT_GE(y1 - y0, 30.0f);
  EXPECT_NEAR((y0 + y1) / 2.0f, (470.0f + (470.0f - 54.0f)) / 2.0f, 1.0f) << "centred in the bar";
}

TEST(PagesTest, ButtonsChangeTheStageInTheFrameOfTheClick) {
  using Where = ImVec2 (*)();
  const Where installer = installer_centre;
  const Where cancel = [] { return button_centre({{"Installer", true}, {"Annuler", false}}, 1); };
  const Where finish = [] { return button_centre({{"Terminer", true}}, 0); };
  const Where close = [] { return button_centre({{"Fermer", false}, {"Réessayer", true}}, 0); };
  const Where retry = [] { return button_centre({{"Fermer", false}, {"Réessayer", true}}, 1); };
  const struct Case {
    const char* name;
    Stage stage;
    Where at;
    int pointer_button;
    bool shortcut, launch;
    std::size_t stage_after;  // index in Stage
    int closes, shortcuts, launches;
    const char* page;  // a text of the page drawn in the frame of the click
  } cases[] = {
      {"Installer", ChooseFolder{}, installer, 0, true, true, 1, 0, 0, 0, "Installation en cours…"},
      {"Annuler", ChooseFolder{}, cancel, 0, true, true, 0, 1, 0, 0, "Dossier d'installation"},
      {"Installer, right button", ChooseFolder{}, installer, 1, true, true, 0, 0, 0, 0,
       "Dossier d'installation"},
      {"Installation…", Installing{}, installer, 0, true, true, 1, 0, 0, 0,
       "Installation en cours…"},
      {"Terminer, nothing chosen", Done{}, finish, 0, false, false, 2, 1, 0, 0,
       "fichiers installés."},
      {"Terminer, launch fails", Done{}, finish, 0, true, true, 3, 0, 1, 1,
       "KORVEL n'a pas pu être lancé : D:\\KORVEL\\vantorel.exe"},
      {"Terminer, shortcut only", Done{}, finish, 0, true, false, 2, 1, 1, 0,
       "fichiers installés."},
      {"Fermer", Failed{}, close, 0, true, true, 3, 1, 0, 0, "L'installation n'a pas abouti"},
      {"Réessayer", Failed{}, retry, 0, true, true, 0, 0, 0, 0, "{  D:\\KORVEL  }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gui gui;
    InstallerApp app(std::nullopt, kTotal);
    app.folder = " D:\\KORVEL ";
    app.stage = c.stage;
    app.create_shortcut = c.shortcut;
    app.launch_after = c.launch;
    g_shortcuts = g_launches = 0;
    gui.frame(app);  // the fonts, for the buttons' sizes
    gui.click(app, c.at(), c.pointer_button);
    EXPECT_EQ(app.stage.index(), c.stage_after);
    EXPECT_EQ(gui.closes, c.closes);
    EXPECT_TRUE(has(gui.page, c.page)) << gui.page;
    EXPECT_EQ(g_shortcuts, c.shortcuts);
    EXPECT_EQ(g_launches, c.launches);
    EXPECT_EQ(app.folder, " D:\\KORVEL ") << "the folder text is never trimmed in place";
    if (c.stage_after == 1 && c.stage.index() == 0) wait_for_outcome(app);
  }
}

TEST(PagesTest, InstallerStartsTheWorkerOnTheTrimmedFolderOnlyWhenNotBlank) {
  Gui gui;
  InstallerApp app(std::nullopt, kTotal);
  gui.frame(app);
  const ImVec2 installer = installer_centre();
  app.folder = " \u00A0\t";
  gui.click(app, installer);
  EXPECT_TRUE(std::holds_alternative<ChooseFolder>(app.stage)) << "disabled for a blank text";

  app.folder = "\u3000E:\\Apps\\KORVEL ";
  app.progress->store(777);
  gui.click(app, installer);
  ASSERT_TRUE(std::holds_alternative<Installing>(app.stage));
  EXPECT_EQ(gui.bar, "[ Installer ] [ Annuler ]") << "the bar of the click's frame";
  gui.frame(app);
  EXPECT_EQ(gui.bar, "[ Installation… ]") << "the next frame: no more Annuler";
  wait_for_outcome(app);
  EXPECT_EQ(app.stage, Stage(Done{InstallSummary{420, 0}}));
  EXPECT_EQ(g_installed_into, "E:\\Apps\\KORVEL");
}

TEST(PagesTest, TheKeyboardActivatesTheFocusedButton) {
  Gui gui;
  InstallerApp app(std::nullopt, kTotal);
  app.stage = Failed{InstallFailure{"Le raccourci sur le bureau n'a pas pu être créé."}};
  gui.frame(app);
  gui.frame(app);
  // Arrows move the focus among the bar's buttons; Space presses the one
  // that has it. "Réessayer" is to the left of "Fermer".
  gui.key(app, ImGuiKey_RightArrow);
  gui.key(app, ImGuiKey_RightArrow);
  gui.key(app, ImGuiKey_LeftArrow);
  EXPECT_TRUE(std::holds_alternative<Failed>(app.stage)) << "moving the focus presses nothing";
  gui.key(app, ImGuiKey_Space);
  EXPECT_TRUE(std::holds_alternative<ChooseFolder>(app.stage));
  EXPECT_EQ(gui.closes, 0);
}

TEST(PagesTest, TheCheckboxesEditTheChoices) {
  Gui gui;
  InstallerApp app(std::nullopt, kTotal);
  app.stage = Done{InstallSummary{420, 0}};
  gui.frame(app);
  // The two boxes sit under the counts; find them by their log lines' order:
  // each box is a frame-high row below the previous.
  const float box = ImGui::GetFrameHeight();
  const float first_row =
      172.0f + 14.0f + 18.0f + 8.0f + 15.0f + 8.0f + 6.0f + 15.0f + 8.0f + 10.0f;
  gui.click(app, ImVec2(28.0f + box / 2.0f, first_row + box / 2.0f));
  EXPECT_FALSE(app.create_shortcut);
  EXPECT_TRUE(app.launch_after);
  gui.click(app, ImVec2(28.0f + box / 2.0f, first_row + box + 8.0f + box / 2.0f));
  EXPECT_FALSE(app.launch_after);
  for (int i = 0; i < 3; ++i) gui.frame(app);
  EXPECT_TRUE(has(gui.page, "[ ] Créer le raccourci")) << gui.page;
  EXPECT_TRUE(has(gui.page, "[ ] Lancer KORVEL"));
}

TEST(BrowseTest, PickedFolderReplacesTheTextWithinTheFrame) {
  const test::ScratchDir scratch;
  test::write_file(scratch.path() / "Ancien" / "vantorel.exe", "MZ");
  std::filesystem::create_directories(scratch.path() / "Logiciels");
  Gui gui;
  InstallerApp app(std::nullopt, kTotal);
  const std::string typed = "  " + platform::path_join(scratch.sub("Logiciels"), "KORVEL") + " ";
  app.folder = typed;
  gui.frame(app, fake_dialog);
  // "Parcourir…" sits at the right end of the folder row.
  const ImVec2 browse(532.0f - 40.0f, 172.0f + 15.0f + 8.0f + 13.0f);

  g_dialog_answer = std::nullopt;  // cancelled
  gui.click(app, browse, 0, fake_dialog);
  EXPECT_EQ(g_dialog_title, "Dossier d'installation de KORVEL");
  EXPECT_EQ(g_dialog_start, scratch.sub("Logiciels"));
  EXPECT_EQ(app.folder, typed) << "cancelling keeps the text, spaces included";

  g_dialog_answer = scratch.sub("Ancien");
  gui.click(app, browse, 0, fake_dialog);
  EXPECT_EQ(app.folder, scratch.sub("Ancien"));
  EXPECT_TRUE(has(gui.page, "KORVEL est déjà installé ici.")) << "the note of the click's frame";
}

TEST(BrowseTest, TheDialogsAnswerIsAdjustedAndMadeText) {
  const test::ScratchDir scratch;
  std::filesystem::create_directories(scratch.path() / "Vide");
  const struct {
    std::string trimmed;
    std::optional<std::string> picked;
    std::string start;
    std::optional<std::string> folder;
  } cases[] = {
      {"", scratch.sub("Vide"), "C:\\", platform::path_join(scratch.sub("Vide"), "KORVEL")},
      {scratch.sub("Vide/KORVEL"), std::nullopt, scratch.sub("Vide"), std::nullopt},
      {scratch.sub("Absent/KORVEL"), scratch.sub("korvel"), "C:\\", scratch.sub("korvel")},
      // What is not text, a lone surrogate (kept in WTF-8) or a stray byte,
      // shows as one U+FFFD each.
      {"C:\\KORVEL", std::string("/x/ab\xED\xA0\x80/\xFFkorvel"), "C:\\",
       platform::path_join("/x/ab\uFFFD/\uFFFDkorvel", "KORVEL")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trimmed);
    g_dialog_answer = c.picked;
    g_dialog_start.clear();
    EXPECT_EQ(browse_for_folder(c.trimmed, fake_dialog), c.folder);
    EXPECT_EQ(g_dialog_start, c.start);
  }
}

}  // namespace
