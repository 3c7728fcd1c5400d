#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

// `info [--json] FILE...`: describes recordings as the main window's details view does.
// Registers the subcommand; when it runs, its exit code goes to `exit_code`.
void RegisterInfoCommand(CLI::App& app, int& exit_code);

// Describes each path in the order given: the details text (LF line ends) or, with `json`, one
// JSON array. Merge marks come from the selection derived from all paths in start-time order.
// Files that fail to load go to `err`. Returns 0, or 2 when any file failed to load.
int RunInfo(const std::vector<std::string>& paths, bool json, std::ostream& out, std::ostream& err);
