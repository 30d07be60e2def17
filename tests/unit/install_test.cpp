#include "engine/install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "install_outcomes.h"
#include "platform/target_tree.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

struct InstallRun {
  InstallOutcome outcome;
  std::uint64_t progress;
  int repaints;
};

InstallRun install_with(platform::LinkRule links, const std::vector<std::uint8_t>& package,
                        const std::string& target) {
  ProgressCounter progress;
  test::RecordingRepaint repaint;
  InstallOutcome outcome =
      install_package(package, target, progress, repaint, StopRequest::never(), links);
  return {outcome, progress.load(), repaint.at_once()};
}

// Every installation behaves alike, a standard user's or an elevated one,
// where no link stands in the way.
class InstallTest : public ::testing::TestWithParam<platform::LinkRule> {
 protected:
  InstallRun install(const std::vector<std::uint8_t>& package, const std::string& target) {
    return install_with(GetParam(), package, target);
  }
};

std::string rule_name(const ::testing::TestParamInfo<platform::LinkRule>& info) {
  return info.param == platform::LinkRule::kStandardUser ? "StandardUser" : "Elevated";
}

using test::failure;
using test::summary;

const std::vector<test::Record> kSmallProduct = {
    test::file("vantorel.exe", "MZ program"),
    test::file("LISEZMOI.txt", "bonjour"),
    test::dir("profils"),
    test::dir("ressources"),
    test::file("ressources/aide/index.html", "<html>"),  // folder without a record
    test::dir("symboles"),
    test::file("symboles/Porte.sym", "porte v2"),
    test::dir("symboles/Sanitaire"),
    test::file("symboles/Sanitaire/Lavabo.sym", "lavabo v2"),
};

TEST_P(InstallTest, FreshInstallWritesEverythingAndCountsProgress) {
  test::ScratchDir scratch;
  const std::string target = scratch.sub("nouveau/KORVEL");  // missing ancestors too
  const InstallRun run = install(test::package(kSmallProduct), target);
  EXPECT_EQ(summary(run.outcome), (InstallSummary{5, 0}));
  EXPECT_EQ(run.progress, 10u + 7 + 6 + 8 + 9);
  EXPECT_EQ(run.repaints, 5);  // one per file record, none per folder
  const fs::path root = scratch.path() / "nouveau" / "KORVEL";
  EXPECT_EQ(test::read_file(root / "vantorel.exe"), "MZ program");
  EXPECT_EQ(test::read_file(root / "ressources" / "aide" / "index.html"), "<html>");
  EXPECT_EQ(test::read_file(root / "symboles" / "Sanitaire" / "Lavabo.sym"), "lavabo v2");
  EXPECT_TRUE(fs::is_directory(root / "profils"));
  EXPECT_TRUE(fs::is_empty(root / "profils"));
}

TEST_P(InstallTest, UpdateKeepsSymbolsAndUnknownFilesAndReplacesTheRest) {
  test::ScratchDir scratch;
  const fs::path root = scratch.path();
  test::write_file(root / "vantorel.exe", "old program, longer than the new one");
  test::write_file(root / "symboles" / "Porte.sym", "the user's own door");
  test::write_file(root / "profils" / "Cabinet.json", "{}");
  test::write_file(root / "symboles" / "Perso.sym", "mine");
  // Something that is not a file still counts as existing.
  fs::create_directories(root / "symboles" / "Sanitaire" / "Lavabo.sym");

  const InstallRun run = install(test::package(kSmallProduct), scratch.str());
  EXPECT_EQ(summary(run.outcome), (InstallSummary{3, 2}));
  EXPECT_EQ(run.progress, 40u);  // kept files count towards progress too
  EXPECT_EQ(test::read_file(root / "vantorel.exe"), "MZ program");
  EXPECT_EQ(test::read_file(root / "symboles" / "Porte.sym"), "the user's own door");
  EXPECT_EQ(test::read_file(root / "symboles" / "Perso.sym"), "mine");
  EXPECT_EQ(test::read_file(root / "profils" / "Cabinet.json"), "{}");
  EXPECT_TRUE(fs::is_directory(root / "symboles" / "Sanitaire" / "Lavabo.sym"));
}

TEST_P(InstallTest, PreservationIsForTheSymbolsFolderOnlyAndCaseSensitive) {
  test::ScratchDir scratch;
  const fs::path root = scratch.path();
  test::write_file(root / "Symboles" / "a.sym", "old");
  test::write_file(root / "symbolesX" / "b.sym", "old");
  const InstallRun run = install(
      test::package({test::file("Symboles/a.sym", "new"), test::file("symbolesX/b.sym", "new")}),
      scratch.str());
  EXPECT_EQ(summary(run.outcome), (InstallSummary{2, 0}));
  EXPECT_EQ(test::read_file(root / "Symboles" / "a.sym"), "new");
  EXPECT_EQ(test::read_file(root / "symbolesX" / "b.sym"), "new");
}

TEST_P(InstallTest, EmptyPackageAndOddKindsAreValid) {
  test::ScratchDir scratch;
  EXPECT_EQ(summary(install(test::package({}), scratch.str()).outcome), (InstallSummary{0, 0}));
  // Any kind other than 1 is a file.
  const InstallRun run =
      install(test::package({{7, "sept.bin", "7"}, {255, "max.bin", "x"}}), scratch.str());
  EXPECT_EQ(summary(run.outcome), (InstallSummary{2, 0}));
  EXPECT_EQ(test::read_file(scratch.path() / "sept.bin"), "7");
}

TEST_P(InstallTest, RefusesUnreadableAndUnsafeNames) {
  struct Case {
    std::string name;
    std::string message;
  };
  const Case cases[] = {
      {"", "Paquet illisible (chemin )"},
      {"a//b", "Paquet illisible (chemin a//b)"},
      {"/abs", "Paquet illisible (chemin /abs)"},
      {"dossier/", "Paquet illisible (chemin dossier/)"},
      {"../x", "Paquet illisible (chemin ../x)"},
      {"a/../../x", "Paquet illisible (chemin a/../../x)"},
      {"C:/Windows/x", "Paquet illisible (chemin C:/Windows/x)"},
      {"fichier.txt:flux", "Paquet illisible (chemin fichier.txt:flux)"},
      {"a\\..\\..\\x", "Paquet illisible (chemin a\\..\\..\\x)"},
      {"\\Windows\\x", "Paquet illisible (chemin \\Windows\\x)"},
      {"ok/..\\x", "Paquet illisible (chemin ok/..\\x)"},
      {"nom\xE9.txt", "Paquet illisible (nom de fichier)"},
      {"\xED\xA0\x80", "Paquet illisible (nom de fichier)"},  // a surrogate
      // U+0000 would end the name in every system call: "..\0x" as "..".
      // Shown as U+2400 SYMBOL FOR NULL.
      {std::string("..\0x/a.txt", 10), "Paquet illisible (chemin ..\xE2\x90\x80x/a.txt)"},
      {std::string("a\0b.txt", 7),
       "Paquet illisible (chemin a\xE2\x90\x80"
       "b.txt)"},
      {std::string("symboles/\0", 10), "Paquet illisible (chemin symboles/\xE2\x90\x80)"},
  };
  for (const Case& c : cases) {
    for (const std::uint8_t kind : {0, 1}) {
      SCOPED_TRACE(c.name + " kind " + std::to_string(kind));
      test::ScratchDir scratch;
      const InstallRun run = install(
          test::package(
              {test::file("avant.txt", "a"), {kind, c.name, "x"}, test::file("apres.txt", "b")}),
          scratch.sub("cible"));
      EXPECT_EQ(failure(run.outcome), c.message);
      // Stops there: the record after it is not reached, the one before stays.
      EXPECT_TRUE(fs::exists(scratch.path() / "cible" / "avant.txt"));
      EXPECT_FALSE(fs::exists(scratch.path() / "cible" / "apres.txt"));
      EXPECT_EQ(run.progress, 1u);
      // Nothing was written beside the target folder, nor in it under
      // another name.
      for (const auto& entry : fs::directory_iterator(scratch.path())) {
        EXPECT_EQ(entry.path().filename(), "cible");
      }
      for (const auto& entry : fs::directory_iterator(scratch.path() / "cible")) {
        EXPECT_EQ(entry.path().filename(), "avant.txt");
      }
    }
  }
}

TEST_P(InstallTest, TruncatedRecordsAreUnreadable) {
  const auto whole = test::serialize({test::file("abc.txt", "contents")});
  struct Case {
    const char* what;
    std::size_t keep;  // bytes of the record that remain
    const char* message;
  };
  const Case cases[] = {
      {"after the kind byte", 1, "Paquet illisible : failed to fill whole buffer"},
      {"inside the name length", 2, "Paquet illisible : failed to fill whole buffer"},
      {"inside the name", 5, "Paquet illisible : failed to fill whole buffer"},
      {"inside the size", 14, "Paquet illisible : failed to fill whole buffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir scratch;
    std::vector<std::uint8_t> part(whole.begin(), whole.begin() + c.keep);
    EXPECT_EQ(failure(install(test::deflate_raw(part), scratch.str()).outcome), c.message);
  }
}

TEST_P(InstallTest, BadDeflateStreamsAreUnreadable) {
  test::ScratchDir scratch;
  auto incomplete = test::package({test::file("a.txt", std::string(100000, 'a'))});
  incomplete.resize(incomplete.size() - 3);
  EXPECT_EQ(failure(install({0xFF, 0xFF, 0xFF}, scratch.str()).outcome),
            "Paquet illisible : corrupt deflate stream");
  const std::string shown = scratch.sub("a.txt");
  EXPECT_EQ(failure(install(incomplete, scratch.str()).outcome),
            "Écriture de " + shown + " interrompue : incomplete deflate stream");
}

TEST_P(InstallTest, ContentsEndingEarlyFailAndLeaveNoPartialSymbolFile) {
  for (const std::string name : {"notice.txt", "symboles/Porte.sym"}) {
    SCOPED_TRACE(name);
    test::ScratchDir scratch;
    // The record announces 1000 bytes; the stream ends cleanly after 10.
    auto bytes = test::serialize({test::file(name, std::string(1000, 'z'))});
    bytes.resize(bytes.size() - 990);
    const InstallRun run = install(test::deflate_raw(bytes), scratch.str());
    EXPECT_EQ(failure(run.outcome),
              "Écriture de " + scratch.sub(name) + " interrompue : failed to fill whole buffer");
    EXPECT_EQ(run.progress, 0u);
    // A symbol file is only written where nothing was: the partial copy is
    // removed so that the next installation writes it again.
    EXPECT_EQ(fs::exists(scratch.path() / fs::u8path(name)), name == "notice.txt");
    EXPECT_FALSE(fs::exists(scratch.path() / fs::u8path(name + ".korvel-partiel")));
  }
}

TEST_P(InstallTest, FolderStandingWhereAFileGoes) {
  test::ScratchDir scratch;
  fs::create_directories(scratch.path() / "aide.html");
  fs::create_directories(scratch.path() / "vantorel.exe");
  const InstallRun other = install(test::package({test::file("aide.html", "x")}), scratch.str());
  EXPECT_TRUE(
      failure(other.outcome).starts_with("Impossible d'écrire " + scratch.sub("aide.html") + " : "))
      << failure(other.outcome);
  EXPECT_NE(failure(other.outcome).find(" (os error "), std::string::npos);

  const InstallRun program =
      install(test::package({test::file("vantorel.exe", "x")}), scratch.str());
  EXPECT_TRUE(
      failure(program.outcome)
          .starts_with(
              "KORVEL est peut-être ouvert : fermez-le, puis cliquez sur « Réessayer ».\n\n(" +
              scratch.sub("vantorel.exe") + " : "))
      << failure(program.outcome);
  EXPECT_TRUE(failure(program.outcome).ends_with(")"));
}

TEST_P(InstallTest, FileStandingWhereAFolderGoes) {
  test::ScratchDir scratch;
  test::write_file(scratch.path() / "ressources", "a file");
  const InstallRun as_record =
      install(test::package({test::dir("ressources/images")}), scratch.str());
  EXPECT_TRUE(failure(as_record.outcome)
                  .starts_with("Impossible de créer " + scratch.sub("ressources/images") + " : "))
      << failure(as_record.outcome);
  const InstallRun as_parent =
      install(test::package({test::file("ressources/a/b.txt", "x")}), scratch.str());
  EXPECT_TRUE(failure(as_parent.outcome)
                  .starts_with("Impossible de créer " + scratch.sub("ressources/a") + " : "))
      << failure(as_parent.outcome);
}

TEST_P(InstallTest, TargetThatCannotBeCreated) {
  test::ScratchDir scratch;
  test::write_file(scratch.path() / "occupe", "a file, not a folder");
  const std::string target = scratch.sub("occupe/KORVEL");
  const InstallRun run = install(test::package(kSmallProduct), target);
  EXPECT_TRUE(failure(run.outcome).starts_with("Impossible de créer le dossier " + target + " : "))
      << failure(run.outcome);
  EXPECT_EQ(run.progress, 0u);
}

TEST_P(InstallTest, ReadOnlyFileIsNotOverwritten) {
  if (!test::read_only_files_are_enforced()) GTEST_SKIP() << "this user may write read-only files";
  test::ScratchDir scratch;
  const fs::path path = scratch.path() / "aide.txt";
  test::write_file(path, "ancien");
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const InstallRun run = install(test::package({test::file("aide.txt", "nouveau")}), scratch.str());
  EXPECT_TRUE(
      failure(run.outcome).starts_with("Impossible d'écrire " + scratch.sub("aide.txt") + " : "))
      << failure(run.outcome);
  EXPECT_EQ(test::read_file(path), "ancien");
}

#ifdef _WIN32
// Windows refuses CREATE_ALWAYS over a hidden or system file unless the same
// attributes are asked for (Wine does not); an update must open such a file as
// it is, replace its contents and leave its attributes alone.
TEST_P(InstallTest, HiddenAndSystemFilesAreUpdatedInPlaceWithTheirAttributes) {
  test::ScratchDir scratch;
  const std::vector<std::pair<const char*, DWORD>> cases = {
      {"vantorel.exe", FILE_ATTRIBUTE_HIDDEN},
      {"LISEZMOI.txt", FILE_ATTRIBUTE_SYSTEM},
      {"aide/index.html", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
  };
  std::vector<test::Record> records;
  for (const auto& [name, attributes] : cases) {
    const fs::path path = scratch.path() / fs::u8path(name);
    test::write_file(path, "old contents, longer than the new ones");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes)) << name;
    records.push_back(test::file(name, std::string("new ") + name));
  }
  const InstallRun run = install(test::package(records), scratch.str());
  EXPECT_EQ(summary(run.outcome), (InstallSummary{3, 0}));
  for (const auto& [name, attributes] : cases) {
    const fs::path path = scratch.path() / fs::u8path(name);
    EXPECT_EQ(test::read_file(path), std::string("new ") + name);
    const DWORD now = GetFileAttributesW(path.c_str());
    EXPECT_EQ(now & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY),
              attributes)
        << name;
  }
}

// A file replaced by an update carries nothing of the old one: a download
// mark (Zone.Identifier) of an old copy must not stick to the new program.
TEST_P(InstallTest, ReplacedFileLosesItsNamedStreams) {
  test::ScratchDir scratch;
  const fs::path path = scratch.path() / "vantorel.exe";
  test::write_file(path, "old program");
  const std::wstring stream = path.wstring() + L":Zone.Identifier";
  {
    HANDLE h = CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no named streams here";
    DWORD written = 0;
    WriteFile(h, "[ZoneTransfer]\r\nZoneId=3\r\n", 26, &written, nullptr);
    CloseHandle(h);
  }
  // Wine keeps such a "stream" as a file of its own beside the file.
  if (std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()) != 1) {
    GTEST_SKIP() << "named streams are files of their own here";
  }
  const InstallRun run =
      install(test::package({test::file("vantorel.exe", "new program")}), scratch.str());
  EXPECT_EQ(summary(run.outcome), (InstallSummary{1, 0}));
  EXPECT_EQ(test::read_file(path), "new program");
  const DWORD attributes = GetFileAttributesW(stream.c_str());
  const DWORD error = GetLastError();
  EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
#endif

TEST_P(InstallTest, EmptyTargetInstallsIntoTheCurrentFolder) {
  test::ScratchDir scratch;
  const fs::path before = fs::current_path();
  fs::current_path(scratch.path());
  const InstallRun run =
      install(test::package({test::file("ici.txt", "ici"), test::dir("sous")}), "");
  fs::current_path(before);
  EXPECT_EQ(summary(run.outcome), (InstallSummary{1, 0}));
  EXPECT_EQ(test::read_file(scratch.path() / "ici.txt"), "ici");
  EXPECT_TRUE(fs::is_directory(scratch.path() / "sous"));
}

TEST_P(InstallTest, LargeFileStreamsThroughIntact) {
  test::ScratchDir scratch;
  std::string big(3 * 1024 * 1024 + 17, '\0');
  std::uint32_t x = 7;
  for (char& c : big) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>((x >> 24) & 0x3F);
  }
  const InstallRun run = install(test::package({test::file("gros.bin", big)}), scratch.str());
  EXPECT_EQ(summary(run.outcome), (InstallSummary{1, 0}));
  EXPECT_EQ(run.progress, big.size());
  EXPECT_TRUE(test::read_file(scratch.path() / "gros.bin") == big);
}

TEST_P(InstallTest, StopAsksBetweenFilesAndNeverCutsOne) {
  // The window asks for the stop while the first file is under way (here:
  // from the frame request that follows it); that file is complete and
  // counted, the next is never begun.
  test::ScratchDir scratch;
  const std::string big(1024 * 1024 + 3, 'k');
  StopRequest stop;
  ProgressCounter progress;
  test::RecordingRepaint repaint;
  repaint.on_request = [&stop] { stop.request(); };
  const InstallOutcome outcome =
      install_package(test::package({test::file("vantorel.exe", big), test::dir("symboles"),
                                     test::file("symboles/Porte.sym", "porte")}),
                      scratch.str(), progress, repaint, stop, GetParam());
  EXPECT_NE(failure(outcome), "(success)");
  EXPECT_EQ(test::read_file(scratch.path() / "vantorel.exe"), big);
  EXPECT_EQ(progress.load(), big.size());
  EXPECT_FALSE(fs::exists(scratch.path() / "symboles"));
}

// One stored (uncompressed) final DEFLATE block: a changed byte of the
// contents still inflates, so only the digest can tell.
std::vector<std::uint8_t> stored_deflate(const std::vector<std::uint8_t>& bytes) {
  const auto n = static_cast<std::uint16_t>(bytes.size());
  std::vector<std::uint8_t> out = {0x01, static_cast<std::uint8_t>(n),
                                   static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(~n),
                                   static_cast<std::uint8_t>(~n >> 8)};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

TEST_P(InstallTest, DamagedPackageIsRefusedBeforeAnythingIsCreated) {
  const std::vector<std::uint8_t> good = stored_deflate(test::serialize(kSmallProduct));
  const PackageDigest digest = package_digest(good.data(), good.size());
  const std::size_t last = good.size() - 1;  // the last byte of the last file's contents
  struct Damage {
    const char* what;
    std::vector<std::uint8_t> package;
  };
  std::vector<Damage> damages;
  for (const std::size_t at : {std::size_t{0}, good.size() / 2, last}) {
    damages.push_back({"one bit changed", good});
    damages.back().package[at] ^= 0x01;
  }
  damages.push_back({"last byte missing", {good.begin(), good.end() - 1}});
  damages.push_back({"one byte more", good});
  damages.back().package.push_back(0);
  damages.push_back({"empty", {}});

  // Unchecked, a changed content byte installs without a word.
  {
    test::ScratchDir scratch;
    const InstallRun run = install(damages[2].package, scratch.str());
    EXPECT_EQ(summary(run.outcome), (InstallSummary{5, 0}));
    EXPECT_EQ(test::read_file(scratch.path() / "symboles" / "Sanitaire" / "Lavabo.sym"),
              "lavabo v3");
  }
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    test::ScratchDir scratch;
    const std::string target = scratch.sub("KORVEL");
    ProgressCounter progress;
    test::RecordingRepaint repaint;
    const InstallOutcome outcome =
        install_checked_package(d.package, digest, target, progress, repaint, StopRequest::never());
    EXPECT_EQ(failure(outcome),
              "Le programme d'installation est endommagé : téléchargez-le à nouveau.");
    EXPECT_FALSE(fs::exists(scratch.path() / "KORVEL"));
    EXPECT_EQ(progress.load(), 0u);
    EXPECT_TRUE(repaint.requests().empty());
  }

  test::ScratchDir scratch;
  ProgressCounter progress;
  test::RecordingRepaint repaint;
  EXPECT_EQ(summary(install_checked_package(good, digest, scratch.str(), progress, repaint,
                                            StopRequest::never())),
            (InstallSummary{5, 0}));
  EXPECT_EQ(test::read_file(scratch.path() / "symboles" / "Sanitaire" / "Lavabo.sym"), "lavabo v2");
}

INSTANTIATE_TEST_SUITE_P(BothLinkRules, InstallTest,
                         ::testing::Values(platform::LinkRule::kStandardUser,
                                           platform::LinkRule::kElevated),
                         rule_name);

}  // namespace
