#include "engine/install.h"

#include <algorithm>
#include <unordered_set>

#include "engine/package_format.h"
#include "engine/package_reader.h"
#include "platform/fs.h"
#include "platform/memory.h"
#include "platform/text.h"

namespace {

namespace pkg = package_format;

constexpr std::string_view kSymbolsPrefix = "symboles/";

InstallFailure unreadable(const std::string& error) {
  return {platform::format_message("Paquet illisible : {}", error)};
}

}  // namespace

InstallOutcome install_checked_package(std::span<const std::uint8_t> package,
                                       const PackageDigest& expected, const std::string& target,
                                       ProgressCounter& progress, RepaintRequester& repaint,
                                       const StopRequest& stop) {
  platform::prefetch(package.data(), package.size());
  if (package_digest(package.data(), package.size()) != expected) {
    return InstallFailure{kDamagedInstallerMessage};
  }
  return install_package(package, target, progress, repaint, stop);
}

InstallOutcome install_package(std::span<const std::uint8_t> package, const std::string& target,
                               ProgressCounter& progress, RepaintRequester& repaint,
                               const StopRequest& stop, platform::LinkRule links) {
  // The files go into the folder the system makes for the target: on
  // Windows "C:\KORVEL " makes C:\KORVEL, which "C:\KORVEL \vantorel.exe"
  // would not reach. Messages about the target itself show it as given.
  const std::string folder = platform::folder_as_created(target);
  // Folders are remembered once made (most files share the folder of the
  // file before them). An elevated installation passes through no link below
  // the folder (platform::LinkRule).
  platform::TargetTree tree(folder, links);
  if (auto error = tree.make_folder("")) {
    return InstallFailure{platform::format_message("Impossible de créer le dossier {} : {}",
                                                   platform::lossy_utf8(target), *error)};
  }

  PackageReader reader(package);
  const pkg::ReadSome read = [&reader](std::uint8_t* out, std::size_t size, std::size_t* count) {
    return reader.read(out, size, count);
  };
  InstallSummary summary;
  pkg::RecordHeader record;
  for (;;) {
    // Between two files: the window that asked to stop is waiting for this.
    if (stop.requested()) return InstallFailure{kStoppedMessage};
    bool at_end = false;
    if (auto error = pkg::read_record_header(read, &record, &at_end)) return unreadable(*error);
    if (at_end) return summary;
    const std::string& name = record.name;
    if (!platform::is_valid_utf8(name)) return InstallFailure{"Paquet illisible (nom de fichier)"};
    if (!pkg::name_is_safe(name)) {
      return InstallFailure{platform::format_message("Paquet illisible (chemin {})", name)};
    }

    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '/', platform::kPathSeparator);
    const std::string full = platform::path_join(folder, relative);
    const std::string shown = platform::lossy_utf8(full);

    // Every kind but a folder's is a file.
    if (record.is_folder()) {
      if (auto error = tree.make_folder(relative)) {
        return InstallFailure{
            platform::format_message("Impossible de créer {} : {}", shown, *error)};
      }
      continue;
    }
    const std::uint64_t size = record.size;

    // The user's symbol files survive updates: whatever is there stays. The
    // file is created only if nothing is there, in one step, so that another
    // installation running at the same time never has its file truncated.
    const bool under_symbols = name.compare(0, kSymbolsPrefix.size(), kSymbolsPrefix) == 0;
    const auto slash = relative.rfind(platform::kPathSeparator);
    const std::string parent = slash == std::string::npos ? "" : relative.substr(0, slash);
    if (auto error = tree.make_folder(parent)) {
      const std::string parent_shown =
          parent.empty() ? folder : platform::path_join(folder, parent);
      return InstallFailure{platform::format_message("Impossible de créer {} : {}",
                                                     platform::lossy_utf8(parent_shown), *error)};
    }
    platform::FileWriter file;
    bool kept = false;
    if (auto error = under_symbols ? tree.create_new_file(relative, file, &kept)
                                   : tree.create_file(relative, file)) {
      if (name == pkg::kProgramFileName) {
        return InstallFailure{
            platform::format_message("KORVEL est peut-être ouvert : fermez-le, puis cliquez sur "
                                     "« Réessayer ».\n\n({} : {})",
                                     shown, *error)};
      }
      return InstallFailure{platform::format_message("Impossible d'écrire {} : {}", shown, *error)};
    }
    if (kept) {
      if (auto error = reader.skip(size)) return unreadable(*error);
      ++summary.symbols_kept;
    } else {
      auto error = reader.copy_to(size, [&file](const std::uint8_t* data, std::size_t n) {
        return file.write_all(data, n);
      });
      if (error) {
        // Any later installation would keep a truncated symbol file for
        // good: the one this run created goes.
        if (under_symbols) {
          file.discard();
        } else {
          file.close();
        }
        return InstallFailure{
            platform::format_message("Écriture de {} interrompue : {}", shown, *error)};
      }
      file.close();
      ++summary.files_written;
    }
    progress.add(size);
    repaint.request_repaint();
  }
}
