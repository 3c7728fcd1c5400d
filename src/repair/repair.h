#pragma once

#include <cstddef>
#include <string>

#include "platform/file_system.h"
#include "repair/repair_plan.h"

class StopRequest;

struct RepairOptions {
  platform::FileSystem* file_system = nullptr;  // null: the operating system's files
  // Set while the repair goes on, it ends the repair as a failure at the next block.
  const StopRequest* stop = nullptr;
  // Bytes of the input and output buffers; 0: the default. Small ones make tests reach refills.
  size_t buffer_capacity = 0;
};

struct RepairResult {
  RepairPlan plan;
  // The repaired file is under the output's name, complete, checked and on disk.
  bool written = false;
  // Why nothing was written, for a repair that was wanted and failed ("" otherwise): a name that
  // cannot be used, the plan's reason, a file error in the platform's words.
  std::string error;
  int system_error = 0;  // the operating system's reason, where it gave one
  bool usage = false;    // the error is about the output's name as it was given
  std::string kept_at;   // a repaired file that could not take the output's name stays here
};

// Whether `output` can take the repaired copy of `path`: "" when it can, else what is wrong.
// Sets `usage` when the name itself is wrong (empty, blank, a folder) rather than what is there.
std::string OutputNameProblem(const std::string& path, const std::string& output,
                              platform::FileSystem& file_system, bool& usage);

// "<name>_repaired.tsd" beside `path`, or "_repaired-2" and on when taken: a repair never
// replaces a file, so the name offered must be one that is not there yet.
std::string FreeRepairedPath(const std::string& path, platform::FileSystem& file_system);

// Writes the repaired copy of the recording at `path` to `output`, as a merge writes its output:
// the name is checked before anything is read, then the file is planned (PlanRepair), and the
// kept bytes and the closing summary packet are written under a staged name beside `output`,
// checked as they are written, synced, and given the output's name without replacing anything.
// Never writes to `path`. A repair that fails removes what it staged.
RepairResult Repair(const std::string& path, const std::string& output,
                    const RepairOptions& options = {});
