#include "platform/tick_counter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(TickCount, FollowsTheMonotonicClockInMilliseconds) {
  const uint32_t before = platform::TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const uint32_t elapsed =
      platform::TickCount() - before;  // modulo 2^32, like the recorder's ticks
  EXPECT_GE(elapsed, 50u);             // a coarse clock may lag by a few milliseconds
  EXPECT_LT(elapsed, 5000u);
}

}  // namespace
