// ThreadSanitizer: these tests start threads.
// The window's controls as its frames record them: focus and the dialog
// keys, the guard after a page change, and what a screen reader asks.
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

constexpr std::uint64_t kTotal = test::kSampleTotalBytes;
using Gui = test::PageGui;
using test::fake_dialog;
using test::g_dialog_answer;
using test::g_dialog_title;
using test::g_installed_into;
using test::g_launches;
using test::g_shortcuts;
using test::has;
using test::kFakeServices;
using test::wait_for_outcome;

ImVec2 centre(const Control& c) {
  return ImVec2((c.rect.left + c.rect.right) / 2.0f, (c.rect.top + c.rect.bottom) / 2.0f);
}

TEST(ControlsTest, TheRecordIsWhatTheFrameDrew) {
  using R = Role;
  struct Expected {
    Role role;
    std::string name, value;
    bool enabled = true, checked = false, is_default = false, focused = false;
  };
  const struct Case {
    const char* name;
    Stage stage;
    std::uint64_t counter;
    std::vector<Expected> record;
  } cases[] = {
      {"folder page",
       ChooseFolder{},
       0,
       {{R::kGraphic, "KORVEL - Vantorel", ""},
        {R::kText, "Dossier d'installation", ""},
        {R::kField, "Dossier d'installation", "C:\\KORVEL", true, false, false, true},
        {R::kButton, "Parcourir…", ""},
        {R::kText, "Le dossier sera créé s'il n'existe pas.", ""},
        {R::kText, "Espace nécessaire : 90 Mo environ.", ""},
        {R::kText, "Rien d'autre à installer : Windows 10 ou 11, 64 bits.", ""},
        {R::kText, "Version 0.8.1", ""},
        {R::kButton, "Annuler", ""},
        {R::kButton, "Installer", "", true, false, true}}},
      {"progress page",
       Installing{},
       kTotal / 2,
       {{R::kGraphic, "KORVEL - Vantorel", ""},
        {R::kText, "Installation en cours…", ""},
        {R::kText, "C:\\KORVEL", ""},
        {R::kProgressBar, "Installation en cours…", "50%"},
        {R::kText, "Version 0.8.1", ""},
        {R::kButton, "Installation…", "", false, false, true}}},
      {"completion page",
       Done{InstallSummary{420, 3}},
       0,
       {{R::kGraphic, "KORVEL - Vantorel", ""},
        {R::kText, "✔ KORVEL est installé", ""},
        {R::kText, "C:\\KORVEL", ""},
        {R::kText, "420 fichiers installés.", ""},
        {R::kText, "3 symboles déjà présents ont été conservés tels quels.", ""},
        {R::kCheckBox, "Créer le raccourci « KORVEL - Vantorel » sur le bureau", "", true, true},
        {R::kCheckBox, "Lancer KORVEL", "", true, false},
        {R::kText, "Version 0.8.1", ""},
        {R::kButton, "Terminer", "", true, false, true, true}}},
      {"failure page",
       Failed{InstallFailure{"Première ligne.\n\nDétails."}},
       0,
       {{R::kGraphic, "KORVEL - Vantorel", ""},
        {R::kText, "L'installation n'a pas abouti", ""},
        {R::kText, "Première ligne.\n\nDétails.", ""},
        {R::kText, "Version 0.8.1", ""},
        {R::kButton, "Réessayer", "", true, false, true, true},
        {R::kButton, "Fermer", ""}}},
  };
  Gui gui;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerApp app(TextureId{1}, kTotal);
    app.stage = c.stage;
    app.launch_after = false;
    app.progress->store(c.counter);
    gui.window_frame(app, kFakeServices);
    gui.window_frame(app, kFakeServices);  // the page's first focus shows
    const std::vector<Control>& record = gui.controls.record();
    ASSERT_EQ(record.size(), c.record.size());
    for (std::size_t i = 0; i < record.size(); ++i) {
      const Control& got = record[i];
      const Expected& want = c.record[i];
      EXPECT_EQ(got.role, want.role) << i;
      EXPECT_EQ(got.name, want.name) << i;
      EXPECT_EQ(got.value, want.value) << i;
      EXPECT_EQ(got.enabled, want.enabled) << got.name;
      EXPECT_EQ(got.checked, want.checked) << got.name;
      EXPECT_EQ(got.is_default, want.is_default) << got.name;
      EXPECT_EQ(got.focused, want.focused) << got.name;
      EXPECT_LT(got.rect.left, got.rect.right) << got.name;
      EXPECT_LT(got.rect.top, got.rect.bottom) << got.name;
    }
  }
  // The rectangles are where the controls are drawn.
  InstallerApp app(TextureId{1}, kTotal);
  gui.window_frame(app, kFakeServices);
  gui.window_frame(app, kFakeServices);
  const Control& field = gui.control(Role::kField, "Dossier d'installation");
  EXPECT_EQ(field.rect.left, 28.0f);
  EXPECT_EQ(field.rect.right - field.rect.left, 394.0f);
  const Control& install = gui.control(Role::kButton, "Installer");
  EXPECT_EQ(install.rect.right, 536.0f);
  EXPECT_EQ(install.rect.right - install.rect.left, 110.0f);
  EXPECT_EQ(install.action, Command::kInstall);
}

// The extent of what the last frame drew in `colour` inside `within`.
bool drawn_inside(ImU32 colour, const Rect& within) {
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
      if (v.col == colour && within.contains(v.pos.x, v.pos.y)) return true;
    }
  }
  return false;
}

TEST(ControlsTest, TabCyclesThePageWithAVisibleRingSpaceAndEnterPress) {
  Gui gui;
  InstallerApp app(std::nullopt, kTotal);
  gui.frame(app);
  gui.frame(app);
  EXPECT_EQ(gui.focused(), "Dossier d'installation");
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    gui.key(app, ImGuiKey_Tab);
    seen.push_back(gui.focused());
    // Each control shows the ring inside its edge; no other does.
    const Control& c = gui.controls.record()[*gui.controls.focused_index()];
    const ImU32 ring = c.is_default ? expected::kWhite : expected::kAccent;
    const Rect inside{c.rect.left + 2, c.rect.top + 2, c.rect.right - 2, c.rect.bottom - 2};
    EXPECT_TRUE(drawn_inside(ring, inside)) << c.name;
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Parcourir…", "Annuler", "Installer",
                                            "Dossier d'installation"}));
  gui.key(app, ImGuiKey_Tab, true);
  EXPECT_EQ(gui.focused(), "Installer") << "Shift+Tab goes back";
  gui.key(app, ImGuiKey_Tab, true);
  gui.key(app, ImGuiKey_Tab, true);
  EXPECT_EQ(gui.focused(), "Parcourir…");
  g_dialog_answer = std::nullopt;
  g_dialog_title.clear();
  gui.key(app, ImGuiKey_Space, false, fake_dialog);
  EXPECT_EQ(g_dialog_title, "Dossier d'installation de KORVEL") << "Space presses it";
  g_dialog_title.clear();
  gui.key(app, ImGuiKey_Enter, false, fake_dialog);
  EXPECT_EQ(g_dialog_title, "Dossier d'installation de KORVEL") << "so does Enter";
  EXPECT_TRUE(std::holds_alternative<ChooseFolder>(app.stage));
  gui.key(app, ImGuiKey_Tab);
  gui.key(app, ImGuiKey_Escape);
  EXPECT_EQ(gui.closes, 1) << "Escape presses Annuler";
}

TEST(ControlsTest, AWholeInstallationFromTheKeyboard) {
  Gui gui;
  InstallerApp app(std::nullopt, kTotal);
  g_shortcuts = g_launches = 0;
  gui.frame(app);
  gui.frame(app);
  gui.type(app, "D:\\Clavier");
  EXPECT_EQ(app.folder, "D:\\Clavier") << "the field starts with its whole text selected";
  gui.key(app, ImGuiKey_Enter);
  ASSERT_TRUE(std::holds_alternative<Installing>(app.stage)) << "Enter in the field installs";
  gui.key(app, ImGuiKey_Escape);
  gui.key(app, ImGuiKey_Enter);
  EXPECT_EQ(gui.closes, 0) << "nothing stops or closes a running installation";
  wait_for_outcome(app);
  EXPECT_EQ(g_installed_into, "D:\\Clavier");
  gui.frame(app);
  gui.later(app, 0.6f);
  EXPECT_EQ(gui.focused(), "Terminer");
  // Tab wraps to the first box; Space unticks each.
  gui.key(app, ImGuiKey_Tab);
  gui.key(app, ImGuiKey_Space);
  gui.key(app, ImGuiKey_Tab);
  gui.key(app, ImGuiKey_Space);
  EXPECT_FALSE(app.create_shortcut);
  EXPECT_FALSE(app.launch_after);
  EXPECT_TRUE(has(gui.page, "[ ] Créer le raccourci")) << gui.page;
  gui.key(app, ImGuiKey_Escape);
  EXPECT_EQ(gui.closes, 0) << "Escape does nothing on the completion page";
  gui.key(app, ImGuiKey_Enter);  // from a box: the default button
  EXPECT_EQ(gui.closes, 1);
  EXPECT_EQ(g_shortcuts + g_launches, 0);
}

TEST(ControlsTest, EscapeNeverRevertsWhatWasTyped) {
  Gui gui;
  InstallerApp app(std::nullopt, kTotal);
  app.stage = Failed{InstallFailure{"Le raccourci sur le bureau n'a pas pu être créé."}};
  gui.frame(app);
  gui.frame(app);
  gui.key(app, ImGuiKey_Enter);  // "Réessayer"
  ASSERT_TRUE(std::holds_alternative<ChooseFolder>(app.stage));
  gui.frame(app);
  gui.type(app, "E:\\Tapé");
  gui.key(app, ImGuiKey_Escape);  // too soon after the page changed to cancel
  EXPECT_EQ(gui.closes, 0);
  gui.later(app, 0.6f);
  gui.frame(app);
  EXPECT_EQ(app.folder, "E:\\Tapé") << "the field kept what was typed";
  gui.type(app, "\\KORVEL");
  EXPECT_EQ(app.folder, "E:\\Tapé\\KORVEL") << "and still has the keyboard, its caret kept";
  gui.key(app, ImGuiKey_Escape);
  EXPECT_EQ(gui.closes, 1) << "Escape presses Annuler";
  EXPECT_EQ(app.folder, "E:\\Tapé\\KORVEL");
}

TEST(ControlsTest, ADoubleClickOnRetryLeavesTheFolderPageOpen) {
  Gui gui;
  InstallerApp app(std::nullopt, kTotal);
  app.stage = Failed{InstallFailure{"KORVEL est peut-être ouvert"}};
  gui.frame(app);
  gui.frame(app);
  const ImVec2 retry = centre(gui.control(Role::kButton, "Réessayer"));
  gui.click(app, retry);
  ASSERT_TRUE(std::holds_alternative<ChooseFolder>(app.stage));
  gui.frame(app);
  ASSERT_TRUE(gui.control(Role::kButton, "Annuler").rect.contains(retry.x, retry.y))
      << "the second click lands on Annuler";
  gui.click(app, retry);  // the double-click's second half, a few frames on
  EXPECT_EQ(gui.closes, 0);
  EXPECT_TRUE(std::holds_alternative<ChooseFolder>(app.stage));
  gui.key(app, ImGuiKey_Enter);
  EXPECT_TRUE(std::holds_alternative<ChooseFolder>(app.stage)) << "nor does a key press it";
  gui.later(app, 0.6f);
  gui.click(app, retry);
  EXPECT_EQ(gui.closes, 1) << "a click after the double-click time does";
}

TEST(ControlsTest, AScreenReaderSetsTheFolderAndPressesControls) {
  Gui gui;
  InstallerApp app(std::nullopt, kTotal);
  gui.frame(app);
  gui.frame(app);  // the field has the keyboard
  using Kind = ControlRequest::Kind;
  gui.controls.request({Kind::kSetValue, Role::kField, "Dossier d'installation", "E:\\Lecteur"});
  gui.frame(app);
  EXPECT_EQ(app.folder, "E:\\Lecteur");
  gui.frame(app);
  gui.frame(app);
  EXPECT_EQ(app.folder, "E:\\Lecteur") << "the field took the new text, not its own back";
  EXPECT_TRUE(has(gui.page, "{ E:\\Lecteur }")) << gui.page;
  // Requests name controls as recorded: one the page does not show does
  // nothing, nor does a disabled one.
  gui.controls.request({Kind::kDefaultAction, Role::kButton, "Terminer", ""});
  gui.frame(app);
  EXPECT_TRUE(std::holds_alternative<ChooseFolder>(app.stage));
  gui.controls.request({Kind::kDefaultAction, Role::kButton, "Installer", ""});
  gui.frame(app);
  ASSERT_TRUE(std::holds_alternative<Installing>(app.stage)) << "no guard for a screen reader";
  EXPECT_EQ(gui.closes, 0);
  wait_for_outcome(app);
  EXPECT_EQ(g_installed_into, "E:\\Lecteur");
  gui.frame(app);
  gui.frame(app);
  gui.controls.request({Kind::kDefaultAction, Role::kCheckBox, "Lancer KORVEL", ""});
  gui.controls.request({Kind::kFocus, Role::kCheckBox, "Lancer KORVEL", ""});
  gui.frame(app);
  EXPECT_FALSE(app.launch_after);
  EXPECT_TRUE(app.create_shortcut);
  gui.frame(app);
  EXPECT_EQ(gui.focused(), "Lancer KORVEL");
}

}  // namespace
