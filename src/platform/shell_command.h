#pragma once

#include <string>
#include <vector>

namespace platform {

// Commands that reports hand a person to paste into this system's shell (a POSIX shell; on
// Windows cmd.exe).

// `path` as one word that the shell passes on unchanged, and that no command takes for an option.
std::string ShellQuotedPath(std::string path);

// The command that removes the files at `paths`, and nothing else.
std::string RemoveFilesCommand(const std::vector<std::string>& paths);

}  // namespace platform
