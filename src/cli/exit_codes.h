#pragma once

#include <string>

#include "platform/exit_status.h"

// The commands of kormerge-cli, and the program itself, as its help describes their exit codes.
enum class ExitCodeSubject { kProgram, kMerge, kPlan, kInfo, kCheck, kBatch, kRepair };

// "Exit codes: 0 ...; 1 ...; 2 ...": what each exit code means for `subject`, from the one
// table of exit codes.
std::string ExitCodesHelp(ExitCodeSubject subject);
