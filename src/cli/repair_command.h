#pragma once

#include <iosfwd>
#include <string>

// `repair FILE -o OUTPUT [--dry-run] [--json]`: writes a copy of a recording cut short that
// ends as a recording must.
struct RepairCommandOptions {
  std::string file;
  std::string output;
  bool dry_run = false;  // report what would be kept, write nothing
  bool json = false;
};

// Reports on `out` (text, or one JSON object), the failure of a write on `err`. Returns 0 when
// the file was repaired (or would be, with dry_run) or has nothing to repair; 1 when it cannot be
// repaired or the repair failed; 2 for a usage error or a file that cannot be read; 128 + N when
// signal N stopped it.
int RunRepair(const RepairCommandOptions& options, std::ostream& out, std::ostream& err);
