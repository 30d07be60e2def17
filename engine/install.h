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

// Reproduces `package` below `target`: creates folders, writes every file
// (overwriting), except that a file under "symboles/" is left untouched when
// something already exists at its path. Files the package does not name are
// never touched; nothing is rolled back after a failure.
//
// `target` is used as given (not trimmed; relative to the current folder; may
// be empty), except that the files go into the folder the system makes for it
// (platform::folder_as_created: on Windows without the spaces and dots that
// end its components). After each file record, adds its size to `progress` and asks
// `repaint` for a frame. Before each record, looks at `stop`: once it is
// requested, ends with messages::kStopped, so that a file is always finished
// before the installation stops. Runs on the calling thread, which writes
// every file; keeps nothing between calls. The target and everything below
// it are reached through no link but this user's and administrators'
// (platform/target_tree.h); `links` says whether a file that has other names
// is written in place, by default as fits the process
// (platform::link_rule_of_this_process).
//
// Each file written is closed as `closing` says (engine/closing_pool.h):
// by default on threads of its own, while the next files are written, a new
// symbol file once it has its name. A close that fails fails the
// installation with messages::kFileNotWritten, the installation stopping at
// the next record; the failure reported is the first in the package's
// order, whatever failed after it. Every file is closed before the call
// returns, whatever the outcome.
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
