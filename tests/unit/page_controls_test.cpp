// The record of the window's controls and what the dialog keys, the guard
// after a page change and the screen reader's events make of it, on records
// written by hand (the frames that build real ones: window_pages_test.cpp).
#include "window/state/page_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvel;

namespace {

constexpr Page kFolderPage = Page::kFolder;
constexpr Page kFailurePage = Page::kFailure;

Control make(Role role, std::string name, Rect rect, Command action = Command::kNone) {
  Control c = Control::of(role, std::move(name), rect);
  c.action = action;
  return c;
}

// The folder page's controls as its frame draws them: the bar first, right
// to left, then the page from the top.
std::vector<Control> folder_page(bool can_install = true) {
  Control install = make(Role::kButton, "Installer", {426, 428, 536, 458}, Command::kInstall);
  install.is_default = true;
  install.enabled = can_install;
  return {
      make(Role::kText, "Version 0.8.1", {24, 434, 120, 451}),
      install,
      make(Role::kButton, "Annuler", {338, 429, 418, 458}, Command::kCancel),
      make(Role::kText, "Dossier d'installation", {28, 172, 200, 190}),
      make(Role::kField, "Dossier d'installation", {28, 199, 422, 220}),
      make(Role::kButton, "Parcourir…", {430, 197, 532, 222}, Command::kBrowse),
      make(Role::kText, "Le dossier sera créé s'il n'existe pas.", {28, 232, 300, 249}),
  };
}

std::vector<Control> failure_page() {
  Control retry = make(Role::kButton, "Réessayer", {338, 428, 448, 458}, Command::kRetry);
  retry.is_default = true;
  return {make(Role::kButton, "Fermer", {456, 429, 536, 458}, Command::kClose), retry,
          make(Role::kText, "L'installation n'a pas abouti", {28, 190, 300, 210})};
}

// One frame drawing `controls` on `page` at `now`.
bool frame(PageControls& pc, const std::vector<Control>& controls, Page page, double now) {
  pc.begin_frame(page);
  for (const Control& c : controls) pc.add(c);
  return pc.end_frame(page, now);
}

std::string focused(const PageControls& pc) {
  const auto i = pc.focused_index();
  return i ? pc.record()[*i].name + (pc.record()[*i].role == Role::kField ? " (field)" : "") : "-";
}

TEST(ControlRecordTest, VisualOrderReadsRowsTopDownEachLeftToRight) {
  PageControls pc;
  frame(pc, folder_page(), kFolderPage, 0.0);
  std::vector<std::string> names;
  for (const Control& c : pc.record()) names.push_back(c.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"Dossier d'installation", "Dossier d'installation",
                                      "Parcourir…", "Le dossier sera créé s'il n'existe pas.",
                                      "Version 0.8.1", "Annuler", "Installer"}));
  EXPECT_EQ(pc.record()[1].role, Role::kField) << "the field before the button it is centred on";
}

TEST(ControlRecordTest, EventsTellAReaderWhatChanged) {
  using Kind = ControlEvent::Kind;
  std::vector<Control> before = folder_page();
  sort_visually(before);
  std::vector<Control> after = before;
  after[1].value = "D:\\KORVEL";                    // the field's text
  after[3].name = "KORVEL est déjà installé ici.";  // the note under it
  after[6].enabled = false;                         // "Installer"
  after[2].focused = true;                          // "Parcourir…"
  EXPECT_EQ(control_events(before, after), (std::vector<ControlEvent>{{Kind::kValueChange, 2},
                                                                      {Kind::kFocus, 3},
                                                                      {Kind::kNameChange, 4},
                                                                      {Kind::kStateChange, 7}}));
  EXPECT_TRUE(control_events(after, after).empty());

  std::vector<Control> other = failure_page();
  sort_visually(other);
  other[1].focused = true;  // "Réessayer"
  EXPECT_EQ(control_events(before, other), (std::vector<ControlEvent>{{Kind::kReorder, 0},
                                                                      {Kind::kNameChange, 1},
                                                                      {Kind::kNameChange, 2},
                                                                      {Kind::kNameChange, 3},
                                                                      {Kind::kFocus, 2}}))
      << "another page: reorder, the children renamed, then where the focus is";
  std::vector<Control> longer = other;
  longer.insert(longer.begin(), before.begin(), before.begin() + 2);
  longer[3].focused = false;
  EXPECT_EQ(control_events(before, longer), (std::vector<ControlEvent>{{Kind::kReorder, 0},
                                                                       {Kind::kNameChange, 3},
                                                                       {Kind::kNameChange, 4},
                                                                       {Kind::kNameChange, 5}}))
      << "children that keep their text are not renamed; new ones are";
}

TEST(PageControlsTest, ANewPageFocusesItsFieldElseItsEnabledDefaultButton) {
  PageControls pc;
  EXPECT_TRUE(frame(pc, folder_page(), kFolderPage, 0.0)) << "the focus is not shown yet";
  EXPECT_EQ(focused(pc), "Dossier d'installation (field)");
  EXPECT_TRUE(pc.take_select_all()) << "with its text selected";
  EXPECT_FALSE(pc.take_select_all());
  EXPECT_FALSE(frame(pc, folder_page(), kFolderPage, 0.1)) << "nothing moved: no further frame";

  frame(pc, failure_page(), kFailurePage, 1.0);
  EXPECT_EQ(focused(pc), "Réessayer");

  // The progress page: nothing takes the focus.
  Control installing = make(Role::kButton, "Installation…", {426, 428, 536, 458});
  installing.is_default = true;
  installing.enabled = false;
  frame(pc, {installing}, Page::kProgress, 2.0);
  EXPECT_EQ(focused(pc), "-");
}

TEST(PageControlsTest, AFrameThatChangedThePageIsNotKept) {
  PageControls pc;
  frame(pc, folder_page(), kFolderPage, 0.0);
  // "Installer" pressed while the bar was drawn: the page below is already
  // the progress page.
  pc.begin_frame(kFolderPage);
  for (const Control& c : folder_page()) pc.add(c);
  EXPECT_TRUE(pc.end_frame(Page::kProgress, 0.5));
  EXPECT_EQ(pc.record().size(), folder_page().size()) << "the record of the last whole page";
  EXPECT_TRUE(pc.events().empty());
}

TEST(PageControlsTest, TabCyclesEveryControlInVisualOrderArrowsStepWithoutWrapping) {
  PageControls pc;
  frame(pc, folder_page(), kFolderPage, 0.0);
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(pc.key(DialogKey::kTab, false, 1.0), std::nullopt) << "Tab presses nothing";
    seen.push_back(focused(pc));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Parcourir…", "Annuler", "Installer",
                                            "Dossier d'installation (field)", "Parcourir…"}));
  pc.key(DialogKey::kTab, true, 1.0);
  EXPECT_EQ(focused(pc), "Dossier d'installation (field)") << "Shift+Tab goes back";
  EXPECT_TRUE(pc.take_select_all()) << "a field reached by Tab selects its text";
  pc.key(DialogKey::kTab, true, 1.0);
  EXPECT_EQ(focused(pc), "Installer") << "and wraps";

  pc.key(DialogKey::kRight, false, 1.0);
  EXPECT_EQ(focused(pc), "Installer") << "the arrows stop at the last control";
  pc.key(DialogKey::kLeft, false, 1.0);
  pc.key(DialogKey::kUp, false, 1.0);
  EXPECT_EQ(focused(pc), "Parcourir…");
  pc.key(DialogKey::kLeft, false, 1.0);
  EXPECT_EQ(focused(pc), "Dossier d'installation (field)");
  pc.key(DialogKey::kRight, false, 1.0);
  EXPECT_EQ(focused(pc), "Dossier d'installation (field)") << "in the field they move the caret";

  // A disabled "Installer" is left out.
  frame(pc, folder_page(false), kFolderPage, 1.1);
  pc.key(DialogKey::kTab, true, 1.2);
  EXPECT_EQ(focused(pc), "Annuler");
}

TEST(PageControlsTest, EnterSpaceAndEscapeAsInADialog) {
  const struct {
    const char* name;
    bool can_install;
    int tabs;  // from the field
    DialogKey key;
    std::optional<Command> pressed;
  } cases[] = {
      {"Enter in the field", true, 0, DialogKey::kEnter, Command::kInstall},
      {"Enter, Installer disabled", false, 0, DialogKey::kEnter, std::nullopt},
      {"Enter on Parcourir…", true, 1, DialogKey::kEnter, Command::kBrowse},
      {"Enter on Annuler", true, 2, DialogKey::kEnter, Command::kCancel},
      {"Space in the field types", true, 0, DialogKey::kSpace, std::nullopt},
      {"Space on Parcourir…", true, 1, DialogKey::kSpace, Command::kBrowse},
      {"Space on Installer", true, 3, DialogKey::kSpace, Command::kInstall},
      {"Escape anywhere on the page", true, 1, DialogKey::kEscape, Command::kCancel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageControls pc;
    frame(pc, folder_page(c.can_install), kFolderPage, 0.0);
    for (int i = 0; i < c.tabs; ++i) pc.key(DialogKey::kTab, false, 0.1);
    EXPECT_EQ(pc.key(c.key, false, 0.1), c.pressed);
  }

  PageControls pc;
  frame(pc, failure_page(), kFailurePage, 0.0);
  EXPECT_EQ(pc.key(DialogKey::kEscape, false, 0.1), std::nullopt) << "Escape closes nothing here";
  EXPECT_EQ(pc.key(DialogKey::kEnter, false, 0.1), Command::kRetry);
}

TEST(PageControlsTest, NothingIsPressedWithinTheDoubleClickTimeAfterThePageChanged) {
  PageControls pc(0.4);
  frame(pc, failure_page(), kFailurePage, 10.0);
  pc.pointer_pressed(10.1);
  EXPECT_TRUE(pc.pointer_press_counts()) << "the first page guards nothing";
  EXPECT_EQ(pc.key(DialogKey::kEnter, false, 10.1), Command::kRetry);

  frame(pc, folder_page(), kFolderPage, 20.0);  // "Réessayer" showed the folder page
  pc.pointer_pressed(20.39);
  EXPECT_FALSE(pc.pointer_press_counts());
  EXPECT_EQ(pc.key(DialogKey::kEnter, false, 20.39), std::nullopt);
  EXPECT_EQ(pc.key(DialogKey::kEscape, false, 20.2), std::nullopt);
  pc.key(DialogKey::kTab, false, 20.2);
  EXPECT_EQ(focused(pc), "Parcourir…") << "Tab still moves the focus";
  EXPECT_EQ(pc.key(DialogKey::kSpace, false, 20.2), std::nullopt);

  pc.pointer_pressed(20.41);
  EXPECT_TRUE(pc.pointer_press_counts());
  EXPECT_EQ(pc.key(DialogKey::kSpace, false, 20.41), Command::kBrowse);
  frame(pc, folder_page(), kFolderPage, 21.0);
  pc.pointer_pressed(21.1);
  EXPECT_TRUE(pc.pointer_press_counts()) << "drawing the same page again starts nothing";
}

TEST(PageControlsTest, TheFocusFollowsThePointerAndTheScreenReader) {
  PageControls pc;
  frame(pc, folder_page(), kFolderPage, 0.0);
  pc.take_select_all();
  pc.clicked(folder_page()[2]);  // "Annuler"
  EXPECT_EQ(focused(pc), "Annuler");
  pc.clicked(folder_page()[3]);  // a text takes no focus
  EXPECT_EQ(focused(pc), "Annuler");
  pc.focus(*pc.find(Role::kField, "Dossier d'installation"));
  EXPECT_EQ(focused(pc), "Dossier d'installation (field)");
  EXPECT_TRUE(pc.take_select_all());
  EXPECT_EQ(pc.find(Role::kButton, "Terminer"), nullptr);

  // A control that stops taking the focus hands it to the page's first.
  pc.clicked(folder_page()[1]);  // "Installer"
  EXPECT_TRUE(frame(pc, folder_page(false), kFolderPage, 0.1));
  EXPECT_EQ(focused(pc), "Dossier d'installation (field)");
}

}  // namespace
