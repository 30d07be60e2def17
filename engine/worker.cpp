#include "engine/worker.h"

#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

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
                             OutcomeSlot& slot, RepaintRequester& repaint, InstallFunction install) {
  InstallOutcome outcome;
  try {
    outcome = install(target, progress, repaint);
  } catch (const std::bad_alloc&) {
    outcome = InstallFailure{"Mémoire insuffisante pour installer KORVEL."};
  } catch (const std::exception& e) {
    outcome = InstallFailure{std::string("Erreur inattendue pendant l'installation : ") + e.what()};
  } catch (...) {
    outcome = InstallFailure{"Erreur inattendue pendant l'installation."};
  }
  slot.put(std::move(outcome));
  // After unlocking: the window takes the outcome without waiting for its poll.
  repaint.request_repaint();
}

void start_installation_worker(std::string target, std::shared_ptr<ProgressCounter> progress,
                               std::shared_ptr<OutcomeSlot> slot,
                               std::shared_ptr<RepaintRequester> repaint, InstallFunction install) {
  try {
    std::thread([target = std::move(target), progress = std::move(progress), slot = std::move(slot),
                 repaint = std::move(repaint), install] {
      run_installation_worker(target, *progress, *slot, *repaint, install);
    }).detach();
  } catch (const std::system_error&) {
    // Nothing has been written yet; there is no sensible way on.
    std::abort();
  }
}
