#pragma once

#include <string>
#include <vector>

#include "support/run_process.h"

namespace test_support {

// Keeps a JSON report of kormerge-cli that a test got, for the check against docs/schemas/ that
// ends a ctest run (tests/schemas): the folder KORMERGE_JSON_REPORTS names receives the report as
// <command>-<program>-<n>.json and the command line beside it as .txt. Unset, nothing is kept; so
// is a report the test cut short by killing the program.
void KeepJsonReport(const std::vector<std::string>& command_line, const ProcessResult& result);

}  // namespace test_support
