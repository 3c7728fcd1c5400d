#include "platform/terminal.h"

#include <windows.h>

namespace platform {

namespace {

HANDLE HandleOf(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return ::GetStdHandle(STD_INPUT_HANDLE);
    case StandardStream::kOutput:
      return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardStream::kError:
      return ::GetStdHandle(STD_ERROR_HANDLE);
  }
  return nullptr;
}

// Consoles before Windows 10 show escape codes as text; they get blanks instead.
bool ConsoleTakesEscapeCodes() {
  static const bool takes = [] {
    const HANDLE console = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return ::GetConsoleMode(console, &mode) != 0 &&
           ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  }();
  return takes;
}

}  // namespace

bool IsTerminal(StandardStream stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(HandleOf(stream), &mode) != 0;
}

std::string_view ClearLineText() {
  if (ConsoleTakesEscapeCodes()) return "\r\033[K";
  // Wider than every line a bar draws.
  return "\r                                                                               \r";
}

}  // namespace platform
