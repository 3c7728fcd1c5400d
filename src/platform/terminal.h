#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class StandardStream { kInput, kOutput, kError };

// Whether the stream is a terminal (a console window on Windows) rather than a file or a pipe.
bool IsTerminal(StandardStream stream);

// What moves the cursor of a terminal's line back to its start and clears the line, so that a
// progress bar can be drawn again or taken away.
std::string_view ClearLineText();

// A path as one word that the system's shell passes on unchanged (a POSIX shell; on Windows
// cmd.exe and PowerShell), and that no command takes for an option: for commands shown to be
// copied.
std::string CommandLineWord(std::string path);

}  // namespace platform
