#pragma once

#include <cstdint>
#include <functional>

#include "platform/tick_counter.h"

// Passes positions on to `forward`: a changed one at once, an unchanged one only when more than
// 500 ms have passed since the last was passed on, counted from when `forward` returned. So a
// long stretch that does not move the position is still reported about twice a second, and a
// merge reading many small packets is not slowed by whoever shows its progress.
class PositionThrottle {
 public:
  static constexpr uint32_t kRepeatAfterMs = 500;

  PositionThrottle(platform::TickSource clock, std::function<void(int32_t)> forward)
      : clock_(std::move(clock)), forward_(std::move(forward)) {}

  // Position 0, passed on at once.
  void Reset() { Pass(0); }
  void Update(int32_t position) {
    if (position == last_position_ &&
        static_cast<uint32_t>(clock_() - last_forwarded_) <= kRepeatAfterMs) {
      return;
    }
    Pass(position);
  }

 private:
  void Pass(int32_t position) {
    last_position_ = position;
    forward_(position);
    last_forwarded_ = clock_();
  }

  platform::TickSource clock_;
  std::function<void(int32_t)> forward_;
  uint32_t last_forwarded_ = 0;
  int32_t last_position_ = -1;  // none yet: the first position always goes
};
