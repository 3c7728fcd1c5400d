#pragma once

#include <cstddef>

namespace platform {

// Which of the standard streams were closed when the program started.
struct ClosedStandardStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Called first in main. Puts a file on each of descriptors 0, 1 and 2 that is closed, before
// anything else is opened: otherwise the first file opened takes the free number, and text meant
// for the terminal lands in it (in a merged recording, say). Standard input and error get
// /dev/null; standard output gets /dev/full, so that writing what was asked for fails as it must.
// On Windows (where no file takes a closed stream's place) it sets the streams' modes instead:
// bytes pass unchanged to files and pipes, so that text written there is the same as on Linux
// (LF); a console gets its own line ends (CRLF) and shows UTF-8.
ClosedStandardStreams OpenClosedStandardStreams();

// Writes all `count` bytes to standard output. Returns 0, or the reason it failed (an errno
// value).
int WriteStandardOutput(const void* data, size_t count);

}  // namespace platform
