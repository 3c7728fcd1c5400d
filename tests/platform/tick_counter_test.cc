#include "platform/tick_counter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

uint32_t FixedTick() {
  return 0xFFFFFFF0u;
}

TEST(TickCount, FollowsTheMonotonicClockInMilliseconds) {
  const uint32_t before = platform::TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const uint32_t elapsed =
      platform::TickCount() - before;  // modulo 2^32, like the recorder's ticks
  EXPECT_GE(elapsed, 50u);             // a coarse clock may lag by a few milliseconds
  EXPECT_LT(elapsed, 5000u);
}

TEST(TickCount, SourceCanBeReplacedAndRestored) {
  platform::TickSource real = platform::SetTickSource(&FixedTick);
  EXPECT_EQ(platform::TickCount(), 0xFFFFFFF0u);
  EXPECT_EQ(platform::SetTickSource(nullptr), &FixedTick);
  EXPECT_NE(platform::TickCount(), 0xFFFFFFF0u);
  platform::SetTickSource(real);
}

}  // namespace
