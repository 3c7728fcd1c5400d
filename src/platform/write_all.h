#pragma once

#include <cstddef>

namespace platform {

// Writes all `count` bytes to `fd`, going on after short writes and interrupted calls. Returns 0,
// or the errno of the write that failed (EIO for one that wrote nothing without an error).
int WriteAll(int fd, const void* data, size_t count);

}  // namespace platform
