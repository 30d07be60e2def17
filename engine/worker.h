// Installation on a thread of its own, so that the window keeps drawing.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/install.h"

// Where a worker leaves how its installation ended, under a mutex held only
// to move the outcome in or out. A slot whose holder failed while holding it
// is "poisoned": never written again, it reads as empty.
class OutcomeSlot {
 public:
  // Stores `outcome` (the slot is empty by then). Returns false, dropping
  // the outcome, when the slot is poisoned.
  bool put(InstallOutcome outcome);

  // Takes the outcome out, leaving the slot empty; none when the slot is
  // empty or poisoned.
  std::optional<InstallOutcome> take();

  // Marks the slot as failed: what a holder that ended abnormally leaves.
  void poison();
  bool poisoned() const;

 private:
  mutable std::mutex mutex_;
  std::optional<InstallOutcome> value_;
  bool poisoned_ = false;
};

// The body of a worker: runs `install` into `target` (install_built_in_package
// outside tests) through install_catching_exceptions, so that the window
// always gets an outcome, also when `stop` ended it; stores it in `slot`,
// then asks for a frame at once.
void run_installation_worker(const std::string& target, ProgressCounter& progress,
                             const StopRequest& stop, OutcomeSlot& slot, RepaintRequester& repaint,
                             InstallFunction install);

// Starts run_installation_worker on a new detached thread that holds its own
// copy of `target` and a share of the four objects. If the system cannot
// create the thread, the process ends at once with status 1 after an
// "Error: " line on standard error, without any box.
void start_installation_worker(std::string target, std::shared_ptr<ProgressCounter> progress,
                               std::shared_ptr<const StopRequest> stop,
                               std::shared_ptr<OutcomeSlot> slot,
                               std::shared_ptr<RepaintRequester> repaint, InstallFunction install);
