#pragma once

namespace platform {

// Which of the standard descriptors were closed when the program started.
struct ClosedStandardStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Puts a file on each of descriptors 0, 1 and 2 that is closed, before anything else is opened:
// otherwise the first file opened takes the free number, and text meant for the terminal lands
// in it (in a merged recording, say). Standard input and error get /dev/null; standard output
// gets /dev/full, so that writing what was asked for fails as it must.
ClosedStandardStreams OpenClosedStandardStreams();

}  // namespace platform
