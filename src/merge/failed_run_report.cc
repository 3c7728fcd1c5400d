/*
 * Builds the three parts of a failed run's report from a MergeReport and joins them either one per
 * line or into a single line.
 */
#include "merge/failed_run_report.h"

#include <cstring>

#include "merge/merge_engine.h"

std::vector<std::string> FailedRunReport::Lines() const {
  std::vector<std::string> lines;
  for (const std::string* part : {&error, &reason, &output}) {
    if (!part->empty()) lines.push_back(*part);
  }
  return lines;
}

std::string FailedRunReport::OneLine() const {
  std::string line = error;
  // Example: error "out.tsd: disk full", reason "No space left on device" and no output give
  // "out.tsd: disk full (No space left on device)".
  if (!reason.empty()) line += " (" + reason + ")";
  if (!output.empty()) line += "; " + output;
  return line;
}

FailedRunReport DescribeFailedRun(const MergeReport& report, bool removed) {
  FailedRunReport failed;
  failed.error = report.Description();
  // Zero means no system reason, so `reason` stays empty and adds nothing to either form.
  if (report.system_error != 0) failed.reason = std::strerror(report.system_error);
  if (removed) {
    failed.output = "the incomplete output was removed";
  } else if (!report.partial_output.empty()) {
    // Only what is true of that file: a disk that refused the trailer left it without one.
    failed.output = "the incomplete output is in " + report.partial_output +
                    (report.partial_ends_with_error
                         ? ": it ends with the error and must not be used as a recording"
                         : ": it breaks off where the writing failed and must not be used as a "
                           "recording");
  } else if (!report.kept_at.empty() && failed.error.find(report.kept_at) == std::string::npos) {
    failed.output = "what was written is in " + report.kept_at;
  }
  return failed;
}
