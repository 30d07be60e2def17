// Links standing below the target folder: an elevated installation (links
// refused) passes through none of them and writes nothing outside the target;
// a standard user's installation (links followed) goes where the user's own
// links lead, as it always has.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/install.h"
#include "platform/fs.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using platform::LinkRule;

InstallOutcome install_with(LinkRule links, const std::vector<test::Record>& records,
                            const std::string& target) {
  ProgressCounter progress;
  test::RecordingRepaint repaint;
  return install_package(test::package(records), target, progress, repaint, StopRequest::never(),
                         links);
}

std::string failure(const InstallOutcome& o) {
  const auto* f = std::get_if<InstallFailure>(&o);
  return f ? f->message : "(success)";
}

// Every file below `root` with its contents.
std::map<std::string, std::string> contents_below(const fs::path& root) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      found[fs::relative(entry.path(), root).generic_string()] = test::read_file(entry.path());
    }
  }
  return found;
}

const std::vector<test::Record> kProduct = {
    test::file("vantorel.exe", "MZ program"),
    test::file("LISEZMOI.txt", "bonjour"),
    test::dir("ressources"),
    test::file("ressources/aide/index.html", "<html>"),
    test::dir("symboles"),
    test::file("symboles/Porte.sym", "porte v2"),
};

// A hard link below the target shares its contents with a file elsewhere:
// written in place, that other file would change too.
TEST(InstallLinksTest, FileWithOtherNamesIsWrittenInPlaceOnlyWhenLinksAreFollowed) {
  for (const LinkRule rule : {LinkRule::kFollow, LinkRule::kRefuse}) {
    SCOPED_TRACE(rule == LinkRule::kFollow ? "followed" : "refused");
    test::ScratchDir scratch;
    const fs::path outside = scratch.path() / "ailleurs" / "precieux.txt";
    test::write_file(outside, "someone else's file");
    fs::create_directories(scratch.path() / "KORVEL");
    fs::create_hard_link(outside, scratch.path() / "KORVEL" / "LISEZMOI.txt");
    const std::string target = scratch.sub("KORVEL");

    const InstallOutcome outcome = install_with(rule, kProduct, target);
    if (rule == LinkRule::kFollow) {
      EXPECT_EQ(failure(outcome), "(success)");
      EXPECT_EQ(test::read_file(outside), "bonjour");
    } else {
      const std::string message = failure(outcome);
      EXPECT_TRUE(
          message.starts_with("Impossible d'écrire " + scratch.sub("KORVEL/LISEZMOI.txt") + " : "))
          << message;
      EXPECT_NE(message.find("lien"), std::string::npos) << message;
      EXPECT_EQ(test::read_file(outside), "someone else's file");
    }
  }
}

#ifndef _WIN32
// What a symbolic link planted in the target folder does to an installation:
// the name of the link, whether it leads to a folder, and the message that an
// elevated installation ends with (its first words; the reason follows).
struct Planted {
  const char* what;
  const char* link;  // below the target
  bool to_folder;
  const char* refusal;  // "" when even an elevated installation succeeds
  // Under the outside folder after an installation that follows links.
  std::map<std::string, std::string> followed_outside;
};

TEST(InstallLinksTest, SymbolicLinksBelowTheTarget) {
  const std::string original = "someone else's file";
  const Planted cases[] = {
      {"a folder of the product",
       "ressources",
       true,
       "Impossible de créer {}ressources : ",
       {{"aide/index.html", "<html>"}, {"precieux.txt", original}}},
      {"a folder on the way to a file",
       "ressources/aide",
       true,
       "Impossible de créer {}ressources/aide : ",
       {{"index.html", "<html>"}, {"precieux.txt", original}}},
      {"a file of the product",
       "LISEZMOI.txt",
       false,
       "Impossible d'écrire {}LISEZMOI.txt : ",
       {{"precieux.txt", "bonjour"}}},
      {"the program",
       "vantorel.exe",
       false,
       "KORVEL est peut-être ouvert",
       {{"precieux.txt", "MZ program"}}},
      // A shared library of symbols is a user's own link; the files missing
      // there are added, the user's own are kept.
      {"the symbols folder",
       "symboles",
       true,
       "Impossible de créer {}symboles : ",
       {{"Porte.sym", "porte v2"}, {"precieux.txt", original}}},
      // A symbol file is kept whatever stands at its name, a link included:
      // nothing is written through it either way.
      {"a symbol file", "symboles/Porte.sym", false, "", {{"precieux.txt", original}}},
  };
  for (const Planted& c : cases) {
    for (const LinkRule rule : {LinkRule::kFollow, LinkRule::kRefuse}) {
      SCOPED_TRACE(std::string(c.what) + (rule == LinkRule::kFollow ? ", followed" : ", refused"));
      test::ScratchDir scratch;
      const fs::path outside = scratch.path() / "ailleurs";
      test::write_file(outside / "precieux.txt", original);
      const fs::path root = scratch.path() / "KORVEL";
      const fs::path link = root / c.link;
      fs::create_directories(link.parent_path());
      if (c.to_folder) {
        fs::create_directory_symlink(outside, link);
      } else {
        fs::create_symlink(outside / "precieux.txt", link);
      }

      const InstallOutcome outcome = install_with(rule, kProduct, scratch.sub("KORVEL"));
      if (rule == LinkRule::kFollow || *c.refusal == '\0') {
        EXPECT_EQ(failure(outcome), "(success)");
        const auto expected = rule == LinkRule::kFollow
                                  ? c.followed_outside
                                  : std::map<std::string, std::string>{{"precieux.txt", original}};
        EXPECT_EQ(contents_below(outside), expected);
      } else {
        std::string refusal = c.refusal;
        if (const auto at = refusal.find("{}"); at != std::string::npos) {
          refusal.replace(at, 2, scratch.sub("KORVEL") + "/");
        }
        const std::string message = failure(outcome);
        EXPECT_TRUE(message.starts_with(refusal)) << message;
        EXPECT_NE(message.find("lien"), std::string::npos) << message;
        // Nothing written outside, and the link itself still stands.
        EXPECT_EQ(contents_below(outside),
                  (std::map<std::string, std::string>{{"precieux.txt", original}}));
        EXPECT_TRUE(fs::is_symlink(link));
      }
    }
  }
}

// The target as given may itself be a link: only what lies below it is
// guarded.
TEST(InstallLinksTest, TargetThatIsALinkIsInstalledInto) {
  test::ScratchDir scratch;
  fs::create_directories(scratch.path() / "vrai");
  fs::create_directory_symlink(scratch.path() / "vrai", scratch.path() / "KORVEL");
  const InstallOutcome outcome = install_with(LinkRule::kRefuse, kProduct, scratch.sub("KORVEL"));
  EXPECT_EQ(failure(outcome), "(success)");
  EXPECT_EQ(test::read_file(scratch.path() / "vrai" / "ressources" / "aide" / "index.html"),
            "<html>");
}
#endif

}  // namespace
