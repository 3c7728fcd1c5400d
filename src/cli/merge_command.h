#pragma once

#include <string>
#include <vector>

struct MergeCommandOptions {
  std::vector<std::string> files;
  std::string output;
  bool keep_order = false;
  std::vector<std::string> channels;
  bool channels_given = false;
  bool raw = false;
  std::string log;
  std::string newer_release;  // "ask", "abort", "ignore"; empty: ask on a terminal, else abort
  bool quiet = false;
};

// 0 merged, 1 the merge ran and failed, 2 usage error, a file failed to load, or fewer than
// two recordings.
int RunMergeCommand(const MergeCommandOptions& options);
