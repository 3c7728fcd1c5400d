#pragma once

#include <string>
#include <vector>

struct MergeReport;

// What a person reads of a merge that failed, in the same words from the command line, the
// window and a batch: the error, the system's reason, and what became of the incomplete output.
// Each part is lower case without a final stop, as the core's messages are; empty when there is
// nothing to say.
struct FailedRunReport {
  std::string error;   // the error, naming its file
  std::string reason;  // the operating system's reason
  std::string output;  // where the incomplete output is and what it holds, or that it was removed

  // The parts that are not empty, one a line.
  std::vector<std::string> Lines() const;
  // "<error> (<reason>); <output>": one line, for a table or a batch's report.
  std::string OneLine() const;
};

// The report of the failed run that `report` describes; `removed` when the caller removed the
// incomplete output since (a batch that was stopped).
FailedRunReport DescribeFailedRun(const MergeReport& report, bool removed = false);
