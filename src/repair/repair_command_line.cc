/*
 * Builds the repair tool's command line from two paths, each quoted for the shell.
 */
#include "repair/repair_command_line.h"

#include "platform/shell_command.h"

std::string RepairCommandLine(const std::string& path, const std::string& output) {
  return "kormerge-cli repair " + platform::ShellQuotedPath(path) + " -o " +
         platform::ShellQuotedPath(output);
}
