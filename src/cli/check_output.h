#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "check/check_report.h"
#include "cli/repair_hint.h"

// What `check` found for one path given.
struct CheckedFile {
  std::string path;
  CheckReport report;
  std::optional<RepairHint> repairable{};  // a damaged file that is only cut short
};

// Per file: the verdict line first, then the size, the segments, the packets by kind and the
// findings; a blank line between files.
void PrintCheckText(const std::vector<CheckedFile>& files, std::ostream& out);
// One JSON array, an object per file (keys in the README).
void PrintCheckJson(const std::vector<CheckedFile>& files, std::ostream& out);
