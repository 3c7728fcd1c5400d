#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  int exit_code = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs `program` with `arguments`, standard input empty, and waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments);

// The programs under test.
ProcessResult RunCli(const std::vector<std::string>& arguments);
ProcessResult RunSamples(const std::vector<std::string>& arguments);
