#pragma once

#include <string>
#include <vector>

#include "support/run_process.h"

// The programs under test, as built.
test_support::ProcessResult RunCli(const std::vector<std::string>& arguments);
test_support::ProcessResult RunSamples(const std::vector<std::string>& arguments);
