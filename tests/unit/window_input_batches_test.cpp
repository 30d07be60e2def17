#include "window/input_batches.h"

#include <gtest/gtest.h>

namespace {

using Kind = InputBatches::Kind;

TEST(InputBatchesTest, AReleaseWaitsOnlyForAPressNoFrameHasSeen) {
  InputBatches batches;
  EXPECT_FALSE(batches.must_wait(Kind::kRelease, 1));  // pressed before we knew
  EXPECT_FALSE(batches.must_wait(Kind::kPress, 1));
  EXPECT_FALSE(batches.must_wait(Kind::kOther, 1));
  EXPECT_FALSE(batches.must_wait(Kind::kRelease, 2));  // another button
  EXPECT_TRUE(batches.must_wait(Kind::kRelease, 1));   // same batch: wait
  batches.frame_drawn();
  EXPECT_FALSE(batches.must_wait(Kind::kRelease, 1));  // the press was drawn
  // A double click arrives as press, release, press, release: each release
  // waits for the frame of its press.
  EXPECT_FALSE(batches.must_wait(Kind::kPress, 3));
  EXPECT_TRUE(batches.must_wait(Kind::kRelease, 3));
  batches.frame_drawn();
  EXPECT_FALSE(batches.must_wait(Kind::kRelease, 3));
  EXPECT_FALSE(batches.must_wait(Kind::kPress, 3));
  EXPECT_TRUE(batches.must_wait(Kind::kRelease, 3));
}

}  // namespace
