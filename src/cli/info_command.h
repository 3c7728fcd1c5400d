#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// `info [--json] FILE...`: describes recordings as the main window's details view does.
struct InfoCommandOptions {
  std::vector<std::string> files;
  bool json = false;
};

// Describes each file in the order given: the details text (LF line ends) or, with `json`, one
// JSON array. Merge marks come from the selection derived from all files in start-time order.
// Files that fail to load go to `err`. Returns 0, or 2 when any file failed to load.
int RunInfo(const InfoCommandOptions& options, std::ostream& out, std::ostream& err);
