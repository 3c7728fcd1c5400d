#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of a monotonic clock, wrapping modulo 2^32.
uint32_t TickCount();

using TickSource = uint32_t (*)();

// Replaces the clock (nullptr restores the real one); returns the previous source.
TickSource SetTickSource(TickSource source);

}  // namespace platform
