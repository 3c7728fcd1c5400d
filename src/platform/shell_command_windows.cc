#include "platform/shell_command.h"

namespace platform {

std::string ShellQuotedPath(std::string path) {
  if (!path.empty() && path.front() == '-') path = ".\\" + path;
  const bool plain = !path.empty() && path.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_-./\\+,:@=") == std::string::npos;
  // Double quotes keep blanks and most signs together in cmd.exe and PowerShell alike (% and $
  // still expand there); no Windows name holds one.
  return plain ? path : "\"" + path + "\"";
}

std::string RemoveFilesCommand(const std::vector<std::string>& paths) {
  // cmd.exe's: no Windows name holds the wildcards it would expand.
  std::string command = "del";
  for (const std::string& path : paths) command += " " + ShellQuotedPath(path);
  return command;
}

}  // namespace platform
