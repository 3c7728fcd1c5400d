#pragma once

#include <string>
#include <vector>

struct MergeCommandOptions {
  std::vector<std::string> files;
  std::string output;
  bool output_given = false;
  bool keep_order = false;
  std::vector<std::string> channel_lists;  // each --channels: names split at unescaped commas
  std::vector<std::string> channel_names;  // each --channel: one name, commas and all
  bool raw = false;
  std::string log;
  bool log_given = false;
  std::string newer_release;  // "ask", "abort", "ignore"; empty: ask on a terminal, else abort
  bool quiet = false;
};

// Loads, checks and merges; see exit_codes.h for what it returns.
int RunMergeCommand(const MergeCommandOptions& options);

// The names of a --channels list: split at commas; "\," is a comma inside a name, "\\" a
// backslash.
std::vector<std::string> SplitChannelList(const std::string& list);
