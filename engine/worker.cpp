#include "engine/worker.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "engine/install_guard.h"
#include "platform/env.h"

bool OutcomeSlot::put(InstallOutcome outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (poisoned_) return false;
  value_ = std::move(outcome);
  return true;
}

std::optional<InstallOutcome> OutcomeSlot::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (poisoned_) return std::nullopt;
  std::optional<InstallOutcome> out = std::move(value_);
  value_.reset();
  return out;
}

void OutcomeSlot::poison() {
  std::lock_guard<std::mutex> lock(mutex_);
  poisoned_ = true;
}

bool OutcomeSlot::poisoned() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return poisoned_;
}

void run_installation_worker(const std::string& target, ProgressCounter& progress,
                             const StopRequest& stop, OutcomeSlot& slot, RepaintRequester& repaint,
                             InstallFunction install) {
  slot.put(install_catching_exceptions(install, target, progress, repaint, stop));
  // After unlocking: the window takes the outcome without waiting for its poll.
  repaint.request_repaint();
}

void start_installation_worker(std::string target, std::shared_ptr<ProgressCounter> progress,
                               std::shared_ptr<const StopRequest> stop,
                               std::shared_ptr<OutcomeSlot> slot,
                               std::shared_ptr<RepaintRequester> repaint, InstallFunction install) {
  try {
    std::thread([target = std::move(target), progress = std::move(progress), stop = std::move(stop),
                 slot = std::move(slot), repaint = std::move(repaint), install] {
      run_installation_worker(target, *progress, *stop, *slot, *repaint, install);
    }).detach();
  } catch (const std::system_error& e) {
    // Nothing has been written yet; there is no sensible way on. std::abort
    // would show the C runtime's "unusual way" box on Windows: end quietly.
    platform::write_stderr(std::string("Error: the installation thread could not be started: ") +
                           e.what() + "\n");
    std::_Exit(1);
  }
}
