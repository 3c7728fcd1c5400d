#include "cli/plan_command.h"

#include <iostream>

#include "cli/exit_codes.h"
#include "cli/plan_report.h"

int RunPlanCommand(const PlanCommandOptions& options, const std::string& command) {
  int exit_code = kExitDone;
  std::unique_ptr<MergeSetup> setup = SetUpOrReport(options.request, command, exit_code);
  if (exit_code != kExitDone) {
    // A script reading the JSON learns why as well, with what could be told of the rest.
    if (setup && options.json) {
      PrintPlanJson(DescribeFailedLoad(*setup, ToMergeRequest(options.request)), std::cout);
    }
    return exit_code;
  }
  const MergePlan plan = PlanMerge(*setup, ToMergeRequest(options.request));
  if (options.json) {
    PrintPlanJson(plan, std::cout);
  } else {
    PrintPlanText(plan, std::cout);
  }
  if (plan.refused) return kExitUsage;
  return plan.would_succeed ? kExitDone : kExitFailed;
}
