#include "engine/install.h"

#include <algorithm>
#include <optional>

#include "engine/messages.h"
#include "engine/package_format.h"
#include "engine/package_reader.h"
#include "platform/memory.h"
#include "platform/target_tree.h"
#include "platform/text.h"

namespace {

namespace pkg = package_format;
using platform::format_message;

constexpr std::string_view kSymbolsPrefix = "symboles/";

// One installation while it runs: where it reads, where it writes, what it
// has counted.
struct Installation {
  PackageReader& reader;
  platform::TargetTree& tree;
  ClosingPool& closing;
  const std::string& folder;  // the folder the files go into
  InstallSummary summary;
};

// One record while it is placed: its name as stored, its path below the
// folder (with this platform's separator) and as a message shows it.
struct Placed {
  const pkg::RecordHeader& record;
  std::string relative;
  std::string shown;
};

using MaybeFailure = std::optional<InstallFailure>;

InstallFailure unreadable(const std::string& error) {
  return {format_message(messages::kPackageUnreadable, error)};
}

MaybeFailure place_folder(Installation& run, const Placed& at) {
  if (auto error = run.tree.make_folder(at.relative)) {
    return InstallFailure{
        format_message(messages::kFolderNotCreated, at.shown, messages::reason(*error))};
  }
  return std::nullopt;
}

// Copies the record's contents into `file` (a platform::FileWriter or a
// platform::NewFileWriter); the failure says which file was cut short.
template <typename Writer>
MaybeFailure copy_contents(Installation& run, const Placed& at, Writer& file) {
  auto error = run.reader.copy_to(at.record.size, [&file](const std::uint8_t* data, std::size_t n) {
    platform::MaybeError written;
    if (auto failed = file.write_all(data, n)) written = messages::reason(*failed);
    return written;
  });
  if (!error) return std::nullopt;
  return InstallFailure{format_message(messages::kWritingInterrupted, at.shown, *error)};
}

// The user's symbol files survive updates: whatever stands at the name
// stays. A new one is written under a temporary name and given its own only
// once complete, so that nothing, not even the end of the process, leaves one
// cut short at its name, where every later installation would keep it.
MaybeFailure place_symbol_file(Installation& run, const Placed& at) {
  platform::NewFileWriter file;
  bool existed = false;
  if (auto error = run.tree.begin_new_file(at.relative, file, &existed)) {
    return InstallFailure{
        format_message(messages::kFileNotWritten, at.shown, messages::reason(*error))};
  }
  if (existed) {
    if (auto error = run.reader.skip(at.record.size)) return unreadable(*error);
    ++run.summary.symbols_kept;
    return std::nullopt;
  }
  if (auto failure = copy_contents(run, at, file)) {
    if (!file.discard()) {
      failure->message +=
          format_message(messages::kPartialFileLeft, platform::lossy_utf8(file.temporary()));
    }
    return failure;
  }
  if (auto error = file.place(&existed)) {
    return InstallFailure{
        format_message(messages::kFileNotWritten, at.shown, messages::reason(*error))};
  }
  // Another installation placed the same file first: its copy counts as kept.
  if (existed) {
    ++run.summary.symbols_kept;
    return std::nullopt;
  }
  // After place(), which names the file through its handle.
  run.closing.hand_over(file.hand_over(), at.shown);
  ++run.summary.files_written;
  return std::nullopt;
}

MaybeFailure place_file(Installation& run, const Placed& at) {
  const auto slash = at.relative.rfind(platform::kPathSeparator);
  const std::string parent = slash == std::string::npos ? "" : at.relative.substr(0, slash);
  if (auto error = run.tree.make_folder(parent)) {
    const std::string parent_shown =
        parent.empty() ? run.folder : platform::path_join(run.folder, parent);
    return InstallFailure{format_message(
        messages::kFolderNotCreated, platform::lossy_utf8(parent_shown), messages::reason(*error))};
  }
  if (at.record.name.starts_with(kSymbolsPrefix)) return place_symbol_file(run, at);
  // Every other file is written in place: a run cut short leaves it cut, and
  // the next run writes it again.
  platform::FileWriter file;
  if (auto error = run.tree.replace_file(at.relative, file)) {
    if (at.record.name == pkg::kProgramFileName) {
      // Who holds it, where the system can say: when another person's
      // session runs KORVEL, closing one's own does not help.
      return InstallFailure{messages::program_in_use(
          at.shown, messages::reason(*error),
          platform::file_holders(platform::path_join(run.folder, at.relative)))};
    }
    return InstallFailure{
        format_message(messages::kFileNotWritten, at.shown, messages::reason(*error))};
  }
  if (auto failure = copy_contents(run, at, file)) return failure;
  run.closing.hand_over(file.hand_over(), at.shown);
  ++run.summary.files_written;
  return std::nullopt;
}

}  // namespace

InstallOutcome install_checked_package(std::span<const std::uint8_t> package,
                                       const PackageDigest& expected, const std::string& target,
                                       ProgressCounter& progress, RepaintRequester& repaint,
                                       const StopRequest& stop) {
  platform::prefetch(package.data(), package.size());
  if (package_digest(package.data(), package.size()) != expected) {
    return InstallFailure{messages::kDamagedInstaller};
  }
  return install_package(package, target, progress, repaint, stop);
}

namespace {

// Places the records in the package's order, from the first to the end of
// the package or to what ends the installation.
InstallOutcome place_records(Installation& run, ProgressCounter& progress,
                             RepaintRequester& repaint, const StopRequest& stop) {
  const pkg::ReadSome read = [&run](std::uint8_t* out, std::size_t size, std::size_t* count) {
    return run.reader.read(out, size, count);
  };
  pkg::RecordHeader record;
  for (;;) {
    // Between two records: the window that asked to stop waits for this.
    if (stop.requested()) return InstallFailure{messages::kStopped};
    // A file that could not be closed ends the installation as one that
    // could not be written does; its message comes from the pool.
    if (run.closing.failed()) return run.summary;
    bool at_end = false;
    if (auto error = pkg::read_record_header(read, &record, &at_end)) return unreadable(*error);
    if (at_end) return run.summary;
    if (!platform::is_valid_utf8(record.name)) return InstallFailure{messages::kPackageNameNotText};
    if (!pkg::name_is_safe(record.name)) {
      return InstallFailure{
          format_message(messages::kPackageNameUnsafe, pkg::shown_name(record.name))};
    }
    Placed at{record, record.name, {}};
    std::replace(at.relative.begin(), at.relative.end(), '/', platform::kPathSeparator);
    at.shown = platform::lossy_utf8(platform::path_join(run.folder, at.relative));

    switch (record.record_kind()) {
      case pkg::RecordKind::kFolder:
        if (auto failure = place_folder(run, at)) return *failure;
        break;
      case pkg::RecordKind::kFile:
        if (auto failure = place_file(run, at)) return *failure;
        progress.add(record.size);
        repaint.request_repaint();
        break;
    }
  }
}

}  // namespace

InstallOutcome install_package(std::span<const std::uint8_t> package, const std::string& target,
                               ProgressCounter& progress, RepaintRequester& repaint,
                               const StopRequest& stop, platform::LinkRule links,
                               FileClosing closing) {
  // The files go into the folder the system makes for the target: on
  // Windows "C:\KORVEL " makes C:\KORVEL, which "C:\KORVEL \vantorel.exe"
  // would not reach. Messages about the target itself show it as given.
  const std::string folder = platform::folder_as_created(target);
  platform::TargetTree tree(folder, links);
  if (auto error = tree.make_folder("")) {
    return InstallFailure{format_message(messages::kTargetNotCreated, platform::lossy_utf8(target),
                                         messages::reason(*error))};
  }
  PackageReader reader(package);
  ClosingPool pool(closing);
  Installation run{reader, tree, pool, folder, {}};
  InstallOutcome outcome = place_records(run, progress, repaint, stop);
  // Told only once every file is closed. A close that failed concerns a
  // file placed before whatever ended the loop: it comes first.
  if (auto failed = pool.finish()) {
    return InstallFailure{
        format_message(messages::kFileNotWritten, failed->shown, messages::reason(failed->error))};
  }
  return outcome;
}
