#pragma once

#include <string>

#include "cli/merge_request_options.h"

struct MergeCommandOptions {
  MergeRequestOptions request;
  std::string log;
  bool log_given = false;
  std::string newer_release;  // "ask", "abort", "ignore"; empty: ask on a terminal, else abort
  bool quiet = false;
  bool dry_run = false;  // only plan it
};

// Loads, checks and merges; see exit_codes.h for what it returns.
int RunMergeCommand(const MergeCommandOptions& options);
