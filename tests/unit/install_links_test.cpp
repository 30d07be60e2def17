// ThreadSanitizer: these tests start threads.
// Links on the way to the target and below it. Whoever runs the installation,
// a link is followed when the running user or an administrator (root) made
// it, and refused when another user did: nothing is then written where it
// leads. A file that has other names (hard links) is written in place only
// by a standard user's installation.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "engine/install.h"
#include "install_outcomes.h"
#include "platform/target_tree.h"
#include "test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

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

using test::failure;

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
TEST(InstallLinksTest, FileWithOtherNamesIsWrittenInPlaceOnlyByAStandardUser) {
  for (const LinkRule rule : {LinkRule::kStandardUser, LinkRule::kElevated}) {
    SCOPED_TRACE(rule == LinkRule::kStandardUser ? "standard user" : "elevated");
    test::ScratchDir scratch;
    const fs::path outside = scratch.path() / "ailleurs" / "precieux.txt";
    test::write_file(outside, "someone else's file");
    fs::create_directories(scratch.path() / "KORVEL");
    fs::create_hard_link(outside, scratch.path() / "KORVEL" / "LISEZMOI.txt");
    const std::string target = scratch.sub("KORVEL");

    const InstallOutcome outcome = install_with(rule, kProduct, target);
    if (rule == LinkRule::kStandardUser) {
      EXPECT_EQ(failure(outcome), "(success)");
      EXPECT_EQ(test::read_file(outside), "bonjour");
    } else {
      EXPECT_EQ(failure(outcome), "Impossible d'écrire " + scratch.sub("KORVEL/LISEZMOI.txt") +
                                      " : ce fichier porte aussi d'autres noms (liens physiques) ; "
                                      "une installation avec les droits d'administrateur ne "
                                      "l'écrit pas");
      EXPECT_EQ(test::read_file(outside), "someone else's file");
    }
  }
}

#ifndef _WIN32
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

// What the installation writes into an empty target.
const std::map<std::string, std::string> kInstalled = {
    {"vantorel.exe", "MZ program"},
    {"LISEZMOI.txt", "bonjour"},
    {"ressources/aide/index.html", "<html>"},
    {"symboles/Porte.sym", "porte v2"},
};

// The account that plants the other user's links.
constexpr uid_t kOtherUser = 65534;

// A symbolic link at `link` to `to`, made by the running user (root here) or
// handed to another user.
void plant(const fs::path& to, const fs::path& link, bool to_folder, bool other_user) {
  if (to_folder) {
    fs::create_directory_symlink(to, link);
  } else {
    fs::create_symlink(to, link);
  }
  if (other_user) {
    ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0) << link;
  }
}

// The reason a refusal gives for another user's link at `link`.
std::string untrusted(const std::string& link) {
  return link +
         " est un lien créé par un autre utilisateur ; l'installation ne passe que par les liens "
         "de l'utilisateur qui l'exécute ou d'un administrateur";
}

// What a symbolic link planted in the target folder does to an installation:
// where it stands, whether it leads to a folder, the message that refuses
// another user's link (its first words; the reason follows), and what an
// own link leads the installation to write outside.
struct Planted {
  const char* what;
  const char* link;  // below the target
  bool to_folder;
  const char* refusal;  // "" when even another user's link is no obstacle
  std::map<std::string, std::string> followed_outside;
};

TEST(InstallLinksTest, SymbolicLinksBelowTheTargetAreJudgedByTheirOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing a link to another user takes root";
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
       "KORVEL est peut-être ouvert : fermez-le, puis cliquez sur « Réessayer ».\n\n({}vantorel.exe"
       " : ",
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
    for (const LinkRule rule : {LinkRule::kStandardUser, LinkRule::kElevated}) {
      for (const bool other_user : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (other_user ? ", another user's" : ", own") +
                     (rule == LinkRule::kStandardUser ? ", standard user" : ", elevated"));
        test::ScratchDir scratch;
        const fs::path outside = scratch.path() / "ailleurs";
        test::write_file(outside / "precieux.txt", original);
        const fs::path root = scratch.path() / "KORVEL";
        const fs::path link = root / c.link;
        fs::create_directories(link.parent_path());
        plant(c.to_folder ? outside : outside / "precieux.txt", link, c.to_folder, other_user);

        const InstallOutcome outcome = install_with(rule, kProduct, scratch.sub("KORVEL"));
        if (!other_user || *c.refusal == '\0') {
          EXPECT_EQ(failure(outcome), "(success)");
          const auto expected = other_user
                                    ? std::map<std::string, std::string>{{"precieux.txt", original}}
                                    : c.followed_outside;
          EXPECT_EQ(contents_below(outside), expected);
        } else {
          std::string refusal = c.refusal;
          refusal.replace(refusal.find("{}"), 2, scratch.sub("KORVEL") + "/");
          EXPECT_EQ(failure(outcome), refusal + untrusted(scratch.sub("KORVEL/") + c.link) +
                                          (std::string(c.link) == "vantorel.exe" ? ")" : ""));
          // Nothing written outside, and the link itself still stands.
          EXPECT_EQ(contents_below(outside),
                    (std::map<std::string, std::string>{{"precieux.txt", original}}));
          EXPECT_TRUE(fs::is_symlink(link));
        }
      }
    }
  }
}

// The target itself, or a folder on the way to it, may be a link: the
// installation goes where it leads when the link is the user's own or an
// administrator's, and writes nothing anywhere when it is another user's.
TEST(InstallLinksTest, LinksOnTheWayToTheTargetAreJudgedByTheirOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing a link to another user takes root";
  struct Case {
    const char* what;
    const char* link;     // below the scratch folder, to the folder "vrai"
    const char* target;   // below the scratch folder
    const char* reached;  // below "vrai", where the files go
  };
  const Case cases[] = {
      {"the target", "KORVEL", "KORVEL", ""},
      {"a folder on the way", "partage", "partage/KORVEL", "KORVEL"},
      {"a folder on the way to a missing target", "partage", "partage/a/b/KORVEL", "a/b/KORVEL"},
  };
  for (const Case& c : cases) {
    for (const LinkRule rule : {LinkRule::kStandardUser, LinkRule::kElevated}) {
      for (const bool other_user : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (other_user ? ", another user's" : ", own") +
                     (rule == LinkRule::kStandardUser ? ", standard user" : ", elevated"));
        test::ScratchDir scratch;
        fs::create_directories(scratch.path() / "vrai");
        test::write_file(scratch.path() / "vrai" / "precieux.txt", "someone else's file");
        plant(scratch.path() / "vrai", scratch.path() / c.link, true, other_user);

        const InstallOutcome outcome = install_with(rule, kProduct, scratch.sub(c.target));
        std::map<std::string, std::string> expected = {{"precieux.txt", "someone else's file"}};
        if (other_user) {
          EXPECT_EQ(failure(outcome), "Impossible de créer le dossier " + scratch.sub(c.target) +
                                          " : " + untrusted(scratch.sub(c.link)));
        } else {
          EXPECT_EQ(failure(outcome), "(success)");
          for (const auto& [name, contents] : kInstalled) {
            expected[(fs::path(c.reached) / name).generic_string()] = contents;
          }
        }
        EXPECT_EQ(contents_below(scratch.path() / "vrai"), expected);
      }
    }
  }
}

// A trusted link is followed by what it says, relative to its own folder,
// through further links, each judged in turn.
TEST(InstallLinksTest, TrustedLinksLeadThroughRelativeAndChainedLinks) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing a link to another user takes root";
  for (const bool other_user : {false, true}) {
    SCOPED_TRACE(other_user ? "another user's link at the end" : "own links only");
    test::ScratchDir scratch;
    fs::create_directories(scratch.path() / "vrai");
    fs::create_directories(scratch.path() / "depot");
    // KORVEL -> depot/relais (relative) -> ../vrai (another user's, or own)
    plant("depot/relais", scratch.path() / "KORVEL", true, false);
    plant("../vrai", scratch.path() / "depot" / "relais", true, other_user);

    const InstallOutcome outcome =
        install_with(LinkRule::kElevated, kProduct, scratch.sub("KORVEL"));
    if (other_user) {
      EXPECT_EQ(failure(outcome), "Impossible de créer le dossier " + scratch.sub("KORVEL") +
                                      " : " + untrusted(scratch.sub("depot/relais")));
      EXPECT_TRUE(fs::is_empty(scratch.path() / "vrai"));
    } else {
      EXPECT_EQ(failure(outcome), "(success)");
      EXPECT_EQ(contents_below(scratch.path() / "vrai"), kInstalled);
    }
  }
}

// A symbol file whose writing fails is taken away through its folder's
// descriptor, and only while its name still denotes it, never by a path
// that leads elsewhere by then: here the disk fills up during the symbol
// files while another user exchanges the symbols folder, again and again,
// with a link of theirs to a folder of files named like the product's.
TEST(InstallLinksTest, FullDiskWhileTheSymbolsFolderIsExchangedDeletesNothingOutside) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small disk and handing a link over take root";
  test::ScratchDir scratch;
  const fs::path disk = scratch.path() / "disque";
  fs::create_directories(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "this machine mounts no tmpfs here";
  }
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};

  constexpr int kSymbols = 40;  // 40 of 16 KiB: the disk fills among them
  const std::string contents(16 * 1024, 's');
  std::vector<test::Record> records = {test::file("vantorel.exe", "MZ"), test::dir("symboles")};
  const fs::path outside = scratch.path() / "ailleurs";
  std::map<std::string, std::string> precious;
  for (int i = 0; i < kSymbols; ++i) {
    const std::string name = "s" + std::to_string(i) + ".sym";
    records.push_back(test::file("symboles/" + name, contents));
    precious[name] = "someone else's " + name;
    precious[name + ".korvel-partiel"] = "someone else's too";
  }
  for (const auto& [name, text] : precious) test::write_file(outside / name, text);
  const auto package = test::package(records);
  const fs::path target = disk / "KORVEL";
  fs::create_directories(target / "symboles");
  plant(outside, target / "leurre", true, true);

  int failed = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    // The exchanges go on while the installation runs, and stop before the
    // round is looked at.
    std::atomic<bool> done{false};
    std::thread exchanger([&] {
      const std::string a = (target / "symboles").string(), b = (target / "leurre").string();
      while (!done.load()) ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    });
    ProgressCounter progress;
    test::RecordingRepaint repaint;
    const InstallOutcome outcome = install_package(package, target.string(), progress, repaint,
                                                   StopRequest::never(), LinkRule::kElevated);
    done.store(true);
    exchanger.join();
    failed += std::holds_alternative<InstallFailure>(outcome) ? 1 : 0;
    EXPECT_TRUE(contents_below(outside) == precious);
    // The symbols folder, under whichever name it stands now: its symbol
    // files are complete or absent, and no unfinished one is left. They go,
    // so that the next round fills the disk again.
    for (const char* name : {"symboles", "leurre"}) {
      const fs::path folder = target / name;
      if (fs::is_symlink(folder)) continue;
      for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().extension(), ".sym") << entry.path();
        EXPECT_TRUE(test::read_file(entry.path()) == contents) << entry.path();
        fs::remove(entry.path());
      }
    }
  }
  // Some rounds met the full disk (the others the link).
  EXPECT_GT(failed, 0);
}

// When the unfinished copy of a new symbol file cannot be taken away (its
// name no longer denotes it: somebody moved it and put a file of theirs
// there), the failure says which file is left, so that it can be deleted by
// hand.
TEST(InstallLinksTest, UnfinishedSymbolFileThatCannotBeRemovedIsNamed) {
  test::ScratchDir scratch;
  // A large file cut short halfway: long enough for the watcher below to act
  // while it is written.
  auto bytes = test::serialize(
      {test::dir("symboles"), test::file("symboles/Porte.sym", std::string(64 << 20, 'p'))});
  bytes.resize(bytes.size() - (32 << 20));
  const auto package = test::deflate_raw(bytes.data(), bytes.size(), 1);
  const fs::path partial = scratch.path() / "symboles" / "Porte.sym.korvel-partiel";
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done.load() && !fs::exists(partial)) std::this_thread::yield();
    std::error_code ec;
    fs::rename(partial, scratch.path() / "deplace", ec);
    if (!ec) test::write_file(partial, "someone else's");
  });
  ProgressCounter progress;
  test::RecordingRepaint repaint;
  const InstallOutcome outcome = install_package(package, scratch.str(), progress, repaint);
  done.store(true);
  watcher.join();
  EXPECT_EQ(failure(outcome), "Écriture de " + scratch.sub("symboles/Porte.sym") +
                                  " interrompue : failed to fill whole buffer ; le fichier "
                                  "incomplet " +
                                  scratch.sub("symboles/Porte.sym.korvel-partiel") +
                                  " n'a pas pu être supprimé : supprimez-le");
  EXPECT_EQ(test::read_file(partial), "someone else's");
  EXPECT_FALSE(fs::exists(scratch.path() / "symboles" / "Porte.sym"));
}
#endif

}  // namespace
