#pragma once

#include <string_view>

namespace platform {

enum class StandardStream { kInput, kOutput, kError };

// Whether the stream is a terminal (a console window on Windows) rather than a file or a pipe.
bool IsTerminal(StandardStream stream);

// What moves the cursor of a terminal's line back to its start and clears the line, so that a
// progress bar can be drawn again or taken away.
std::string_view ClearLineText();

}  // namespace platform
