#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct BatchCommandOptions {
  std::vector<std::string> paths;  // recordings and folders
  std::string max_gap = "6h";
  std::string output_folder;
  bool output_given = false;
  bool dry_run = false;
  bool json = false;
  size_t jobs = 1;
  std::string newer_release;  // as for merge
  std::string log;
  bool log_given = false;
  bool quiet = false;
  bool strict = false;  // as for merge
  bool retry_failed = false;
};

// Finds, groups and merges; see exit_codes.h for what it returns.
int RunBatchCommand(const BatchCommandOptions& options);
