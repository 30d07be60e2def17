// ThreadSanitizer: these tests start threads.
#include "window/state/frame_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace korvel;

using namespace std::chrono_literals;
using Clock = FrameScheduler::Clock;

TEST(FrameSchedulerTest, WakesOnlyWhenTheNextFrameComesEarlier) {
  int wakes = 0;
  FrameScheduler scheduler([&] { ++wakes; });
  const Clock::time_point t0 = Clock::now();

  scheduler.request_at(t0 + 50ms);
  EXPECT_EQ(wakes, 1);
  scheduler.request_at(t0 + 80ms);  // later than pending: nothing to do
  EXPECT_EQ(wakes, 1);
  scheduler.request_at(t0 + 50ms);
  EXPECT_EQ(wakes, 1);
  scheduler.request_at(t0 + 10ms);  // earlier: the sleeping loop must look again
  EXPECT_EQ(wakes, 2);
  ASSERT_TRUE(scheduler.next_request().has_value());
  EXPECT_EQ(*scheduler.next_request(), t0 + 10ms);
}

TEST(FrameSchedulerTest, ARequestIsDueOnceItsTimeHasCome) {
  FrameScheduler scheduler([] {});
  const Clock::time_point t0 = Clock::now();
  EXPECT_FALSE(scheduler.take_due(t0));  // nothing asked

  scheduler.request_at(t0 + 50ms);
  EXPECT_FALSE(scheduler.take_due(t0 + 49ms));
  EXPECT_TRUE(scheduler.next_request().has_value());
  EXPECT_TRUE(scheduler.take_due(t0 + 50ms));
  EXPECT_FALSE(scheduler.next_request().has_value());
  EXPECT_FALSE(scheduler.take_due(t0 + 60ms));  // used up
}

TEST(FrameSchedulerTest, AnImmediateRequestIsDueAtOnce) {
  int wakes = 0;
  FrameScheduler scheduler([&] { ++wakes; });
  RepaintRequester& requester = scheduler;
  requester.request_repaint();
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(scheduler.take_due(Clock::now()));

  requester.request_repaint_after(std::chrono::hours(1));
  EXPECT_EQ(wakes, 2);
  EXPECT_FALSE(scheduler.take_due(Clock::now()));
}

TEST(FrameSchedulerTest, AfterDetachRequestsWakeNobody) {
  int wakes = 0;
  FrameScheduler scheduler([&] { ++wakes; });
  scheduler.detach();
  scheduler.request_repaint();
  scheduler.request_repaint_after(50ms);
  EXPECT_EQ(wakes, 0);
}

TEST(FrameSchedulerTest, RequestsFromManyThreadsKeepTheEarliest) {
  std::atomic<int> wakes{0};
  FrameScheduler scheduler([&] { ++wakes; });
  const Clock::time_point t0 = Clock::now() + 1h;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 1000; i >= 1; --i)
        scheduler.request_at(t0 + std::chrono::milliseconds(i * 4 + t));
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(scheduler.next_request().has_value());
  EXPECT_EQ(*scheduler.next_request(), t0 + 4ms);
  // Each thread's requests come 4 ms apart, so a wake lowers the pending
  // time by at most 4 ms: from 4000 ms or more down to 4 ms takes at least
  // 999 wakes after the first one. Fewer would mean a lost wake.
  EXPECT_GE(wakes.load(), 1000);
}
