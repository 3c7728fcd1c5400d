/*
 * Quotes paths for a POSIX shell and builds an rm command from them.
 */
#include "platform/shell_command.h"

namespace platform {

std::string ShellQuotedPath(std::string path) {
  // A leading dash gets "./" so rm never reads it as an option: "-x" becomes "./-x".
  if (!path.empty() && path.front() == '-') path = "./" + path;
  // An empty path is not plain and comes out as ''.
  const bool plain = !path.empty() && path.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_-./+,:@%=") == std::string::npos;
  if (plain) return path;
  std::string quoted = "'";
  // Each quote ends the quoted run, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string RemoveFilesCommand(const std::vector<std::string>& paths) {
  // "--" ends rm's options.
  std::string command = "rm --";
  for (const std::string& path : paths) command += " " + ShellQuotedPath(path);
  return command;
}

}  // namespace platform
