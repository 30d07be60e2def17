// ThreadSanitizer: these tests start threads.
#include "engine/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "test_support.h"

namespace {

// Records, for each frame request, whether the outcome was already stored
// and the slot unlocked at that moment (take() locks the slot itself).
class SlotWatchingRepaint : public test::RecordingRepaint {
 public:
  explicit SlotWatchingRepaint(OutcomeSlot* slot) {
    if (slot != nullptr) {
      on_request = [this, slot] {
        if ((taken = slot->take())) slot->put(*taken);
      };
    }
  }
  std::optional<InstallOutcome> taken;
};

InstallOutcome succeed(const std::string& target, ProgressCounter& progress, RepaintRequester&,
                       const StopRequest&) {
  progress.add(target.size());
  return InstallSummary{420, 0};
}
InstallOutcome fail(const std::string&, ProgressCounter&, RepaintRequester&, const StopRequest&) {
  return InstallFailure{"Impossible de créer le dossier X : non"};
}
InstallOutcome throw_runtime(const std::string&, ProgressCounter&, RepaintRequester&,
                             const StopRequest&) {
  throw std::runtime_error("boom");
}
InstallOutcome throw_other(const std::string&, ProgressCounter&, RepaintRequester&,
                           const StopRequest&) {
  throw 42;
}
InstallOutcome throw_bad_alloc(const std::string&, ProgressCounter&, RepaintRequester&,
                               const StopRequest&) {
  throw std::bad_alloc();
}

TEST(WorkerTest, StoresTheOutcomeThenAsksForAFrameWithTheSlotUnlocked) {
  const struct {
    InstallFunction install;
    bool success;
  } cases[] = {{succeed, true}, {fail, false}};
  for (const auto& c : cases) {
    OutcomeSlot slot;
    ProgressCounter progress;
    SlotWatchingRepaint repaint(&slot);
    run_installation_worker("C:\\KORVEL", progress, StopRequest::never(), slot, repaint, c.install);
    EXPECT_EQ(repaint.requests().size(), 1u);
    ASSERT_TRUE(repaint.taken);  // already stored when the frame was asked for
    EXPECT_EQ(std::holds_alternative<InstallSummary>(*repaint.taken), c.success);
    const auto outcome = slot.take();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, *repaint.taken);
    EXPECT_FALSE(slot.take());  // taking empties the slot
  }
}

TEST(WorkerTest, AnExceptionBecomesAFailureSoTheWindowNeverWaitsForever) {
  for (InstallFunction install : {throw_runtime, throw_other, throw_bad_alloc}) {
    OutcomeSlot slot;
    ProgressCounter progress;
    SlotWatchingRepaint repaint(nullptr);
    run_installation_worker("C:\\KORVEL", progress, StopRequest::never(), slot, repaint, install);
    const auto outcome = slot.take();
    ASSERT_TRUE(outcome);
    const auto* failure = std::get_if<InstallFailure>(&*outcome);
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->message.empty());
    EXPECT_EQ(repaint.requests().size(), 1u);
  }
}

TEST(WorkerTest, PoisonedSlotDropsTheOutcomeAndReadsEmpty) {
  OutcomeSlot slot;
  slot.poison();
  ProgressCounter progress;
  SlotWatchingRepaint repaint(nullptr);
  run_installation_worker("x", progress, StopRequest::never(), slot, repaint, succeed);
  EXPECT_FALSE(slot.take());
  EXPECT_EQ(repaint.requests().size(), 1u);
}

TEST(WorkerTest, DetachedThreadOutlivesTheCallersHandles) {
  auto slot = std::make_shared<OutcomeSlot>();
  auto progress = std::make_shared<ProgressCounter>();
  auto repaint = std::make_shared<SlotWatchingRepaint>(nullptr);
  std::weak_ptr<OutcomeSlot> watch = slot;
  start_installation_worker("abcd", progress, std::make_shared<StopRequest>(), slot, repaint,
                            succeed);
  // The window may drop everything; the worker's own shares keep them alive.
  progress.reset();
  repaint.reset();
  std::optional<InstallOutcome> outcome;
  for (int i = 0; i < 2000 && !outcome; ++i) {
    outcome = slot->take();
    if (!outcome) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(outcome);
  EXPECT_EQ(std::get<InstallSummary>(*outcome), (InstallSummary{420, 0}));
}

}  // namespace
