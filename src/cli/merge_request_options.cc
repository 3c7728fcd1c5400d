/*
 * Turns the options shared by merge and plan into a MergeRequest, and reports setup failures as
 * "kormerge-cli <command>: ..." on standard error.
 */
#include "cli/merge_request_options.h"

#include <iostream>

#include "cli/exit_codes.h"
#include "cli/load_failures.h"
#include "cli/newer_release_answer.h"
#include "cli/terminal_text.h"

MergeRequest ToMergeRequest(const MergeRequestOptions& options) {
  MergeRequest request;
  request.files = options.files;
  request.keep_order = options.keep_order;
  request.raw = options.raw;
  request.output = options.output;
  request.allow_mixed_subjects = options.allow_mixed_subjects;
  request.strict = options.strict;
  request.newer_release_answer = AnswerGivenInAdvance(options.newer_release);
  // Without either option, channels stays unset and the merge uses its derived selection.
  // Otherwise the split --channels names come first, then every --channel name.
  if (!options.channel_lists.empty() || !options.channel_names.empty()) {
    std::vector<std::string> names;
    for (const std::string& list : options.channel_lists) {
      for (std::string& name : SplitChannelList(list)) names.push_back(std::move(name));
    }
    names.insert(names.end(), options.channel_names.begin(), options.channel_names.end());
    request.channels = std::move(names);
  }
  return request;
}

std::vector<std::string> SplitChannelList(const std::string& list) {
  // It starts with one empty name, so "" gives [""] and "a," gives ["a", ""]. For example,
  // "a\,b,c" gives ["a,b", "c"], while "a\b" keeps its backslash.
  std::vector<std::string> names(1);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '\\' && i + 1 < list.size() && (list[i + 1] == ',' || list[i + 1] == '\\')) {
      names.back() += list[++i];
    } else if (list[i] == ',') {
      names.emplace_back();
    } else {
      names.back() += list[i];
    }
  }
  return names;
}

int UsageError(const std::string& command, const std::string& text) {
  std::cerr << "kormerge-cli " << command << ": " << Escaped(text) << "\n";
  return kExitUsage;
}

std::unique_ptr<MergeSetup> SetUpOrReport(const MergeRequestOptions& options,
                                          const std::string& command, int& exit_code) {
  // An empty name counts as an error only when -o was actually given; otherwise an empty output
  // means the default name.
  if (options.output_given && options.output.empty()) {
    exit_code = UsageError(command, "-o: the output name is empty");
    return nullptr;
  }
  auto setup = std::make_unique<MergeSetup>(SetUpMerge(ToMergeRequest(options)));
  // Load failures are checked before setup->error, and this is the one error path that returns the
  // setup rather than null.
  if (!setup->set.failures.empty()) {
    PrintLoadFailures(setup->set.failures, std::cerr);
    std::cerr << "kormerge-cli " << command << ": nothing merged: " << setup->set.failures.size()
              << " file(s) failed to load\n";
    exit_code = kExitUsage;
    return setup;
  }
  if (!setup->error.empty()) {
    exit_code = UsageError(command, setup->error);
    return nullptr;
  }
  return setup;
}
