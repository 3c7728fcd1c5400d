#pragma once

#include <memory>
#include <string>
#include <vector>

#include "merge/merge_setup.h"

// The options that say what to merge, shared by `merge` and `plan`.
struct MergeRequestOptions {
  std::vector<std::string> files;
  std::string output;
  bool output_given = false;
  bool keep_order = false;
  std::vector<std::string> channel_lists;  // each --channels: names split at unescaped commas
  std::vector<std::string> channel_names;  // each --channel: one name, commas and all
  bool raw = false;
  bool allow_mixed_subjects = false;
  bool strict = false;        // an option of merge only
  std::string newer_release;  // merge only: "abort" or "ignore" answers the plan's question too
};

MergeRequest ToMergeRequest(const MergeRequestOptions& options);

// The names of a --channels list: split at commas; "\," is a comma inside a name, "\\" a
// backslash.
std::vector<std::string> SplitChannelList(const std::string& list);

// Loads and checks what `options` ask for. What stops it (a usage error, files that do not load)
// is reported on standard error as "kormerge-cli <command>: ...", with the exit code in
// `exit_code`; then it returns null, or the setup whose files failed to load.
std::unique_ptr<MergeSetup> SetUpOrReport(const MergeRequestOptions& options,
                                          const std::string& command, int& exit_code);

// Reports a usage error of `command` on standard error; returns the exit code for it.
int UsageError(const std::string& command, const std::string& text);
