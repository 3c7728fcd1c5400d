#include "platform/tick_counter.h"

#include <time.h>

namespace platform {

namespace {

uint32_t MonotonicMilliseconds() {
  struct timespec now {};
  // The coarse clock (a few ms resolution) is read once per packet; it costs next to nothing.
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  uint64_t ms =
      static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

TickSource current_source = &MonotonicMilliseconds;

}  // namespace

uint32_t TickCount() {
  return current_source();
}

TickSource SetTickSource(TickSource source) {
  TickSource previous = current_source;
  current_source = source ? source : &MonotonicMilliseconds;
  return previous;
}

}  // namespace platform
