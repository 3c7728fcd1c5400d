#pragma once

#include <iosfwd>
#include <string>

#include "repair/repair.h"

// What `repair` tells about one recording: the plan (what is kept, what is cut, the segment the
// repair closes) and what became of the output.
struct RepairOutcome {
  std::string path;
  std::string output;
  bool dry_run = false;
  RepairResult result;
  bool read = true;  // false: refused before the recording was read, so there is no plan
};

// The verdict line first, then, for a file cut short, what is kept and what is added.
void PrintRepairText(const RepairOutcome& outcome, std::ostream& out);
// One JSON object (keys in the README).
void PrintRepairJson(const RepairOutcome& outcome, std::ostream& out);
