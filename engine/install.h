// The installation engine: extraction of the package below a target folder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "engine/closing_pool.h"
#include "engine/package_digest.h"
#include "engine/progress.h"
#include "engine/repaint.h"
#include "platform/target_tree.h"

// Counts of a complete installation.
struct InstallSummary {
  std::uint64_t files_written = 0;  // files created or overwritten
  std::uint64_t symbols_kept = 0;   // files under "symboles/" left as they were
  bool operator==(const InstallSummary&) const = default;
};

// Why an installation stopped: one French message, ready to show.
struct InstallFailure {
  std::string message;
  bool operator==(const InstallFailure&) const = default;
};

using InstallOutcome = std::variant<InstallSummary, InstallFailure>;

// Reproduces `package` below `target`: makes its folders and writes every
// file over what is there, except that a file under "symboles/" is left as
// it is when anything stands at its path. Files the package does not name
// are never touched; nothing is rolled back after a failure.
//
// `target` is taken as given (untrimmed, relative to the current folder,
// possibly empty), but the files go into the folder the system makes for it
// (platform::folder_as_created: on Windows without the spaces and dots that
// end its components). Runs on the calling thread, which writes every file,
// and keeps nothing between calls. After each file, adds its size to
// `progress` and asks `repaint` for a frame; before each record, ends with
// messages::kStopped once `stop` is requested, so that a file is always
// finished before the installation stops. The way to the target and below
// takes no link but this user's and administrators' (platform/target_tree.h);
// `links` says whether a file that has other names is written in place.
//
// Files are closed as `closing` says (by default on threads of their own
// while the next are written, a new symbol file once it has its name), every
// one before the call returns, whatever the outcome. A close that fails ends
// the installation at the next record, with messages::kFileNotWritten for
// the first file in the package's order whose close failed.
InstallOutcome install_package(std::span<const std::uint8_t> package, const std::string& target,
                               ProgressCounter& progress, RepaintRequester& repaint,
                               const StopRequest& stop = StopRequest::never(),
                               platform::LinkRule links = platform::link_rule_of_this_process(),
                               FileClosing closing = FileClosing::of_this_build());

// Checks first that `package` has the digest `expected`; if not, fails with
// messages::kDamagedInstaller before anything is created, not even the target
// folder. Otherwise installs it as install_package does.
InstallOutcome install_checked_package(std::span<const std::uint8_t> package,
                                       const PackageDigest& expected, const std::string& target,
                                       ProgressCounter& progress, RepaintRequester& repaint,
                                       const StopRequest& stop);

// An installation as its callers run it: install_built_in_package
// (engine/embedded_package.h), or a stand-in in tests.
using InstallFunction = InstallOutcome (*)(const std::string& target, ProgressCounter& progress,
                                           RepaintRequester& repaint, const StopRequest& stop);
