#pragma once

#include <optional>
#include <string>

#include "repair/repair_plan.h"

// The repair that `check` and `info` offer for a recording cut short: the command that would
// write it, and how much of the file it keeps.
struct RepairHint {
  std::string path;
  std::string
      output;  // the file's name with "_repaired" (or "_repaired-N", free) before its extension
  uint64_t kept_bytes = 0;
  uint64_t file_size = 0;
};

// Plans the repair of `path` (a read of the whole file); none unless it is repairable.
std::optional<RepairHint> FindRepairHint(const std::string& path);
std::optional<RepairHint> RepairHintFor(const std::string& path, const RepairPlan& plan);

// "kormerge-cli repair FILE -o FILE_repaired.tsd", each path quoted for a shell where needed.
std::string RepairCommand(const RepairHint& hint);
// "repairable: <command> keeps N of M bytes".
std::string RepairHintLine(const RepairHint& hint);
