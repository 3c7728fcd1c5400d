/*
 * Asks isatty about each standard descriptor and gives the text that clears a terminal line.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace platform {

bool IsTerminal(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return ::isatty(STDIN_FILENO) == 1;
    case StandardStream::kOutput:
      return ::isatty(STDOUT_FILENO) == 1;
    case StandardStream::kError:
      return ::isatty(STDERR_FILENO) == 1;
  }
  // Reached only for a value outside the enum.
  return false;
}

std::string_view ClearLineText() {
  // Carriage return to column zero, then erase to the line's end.
  return "\r\033[K";
}

}  // namespace platform
