#pragma once

#include "cli/merge_request_options.h"

// `plan [--keep-order] [--channels LIST] [--raw] [--json] FILE...`: everything a merge would do,
// without writing anything.
struct PlanCommandOptions {
  MergeRequestOptions request;
  bool json = false;
};

// 0 the merge would succeed, 1 it would fail, 2 a usage error, a file that does not load, or a
// merge that would not start (recordings of several subjects).
int RunPlanCommand(const PlanCommandOptions& options, const std::string& command = "plan");
