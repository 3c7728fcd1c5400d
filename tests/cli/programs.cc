#include "cli/programs.h"

test_support::ProcessResult RunCli(const std::vector<std::string>& arguments) {
  return test_support::RunProcess(KORMERGE_CLI_PATH, arguments);
}

test_support::ProcessResult RunSamples(const std::vector<std::string>& arguments) {
  return test_support::RunProcess(KORMERGE_SAMPLES_PATH, arguments);
}
