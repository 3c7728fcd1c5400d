#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// `check [--json] FILE...`: reads each recording whole and says whether it is damaged.
struct CheckCommandOptions {
  std::vector<std::string> files;
  bool json = false;
};

// Checks each file in the order given and describes it (text, or with `json` one JSON array);
// the reason a file cannot be read goes to `err` as well. Returns 0 when no file is damaged,
// 1 when one is, 2 when a file cannot be read to its end.
int RunCheck(const CheckCommandOptions& options, std::ostream& out, std::ostream& err);
