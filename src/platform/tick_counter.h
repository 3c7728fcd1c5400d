#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Milliseconds of a monotonic clock, wrapping modulo 2^32.
uint32_t TickCount();

// A millisecond clock as the merge reads it; tests pass one they move by hand.
using TickSource = std::function<uint32_t()>;

}  // namespace platform
