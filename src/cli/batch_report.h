#pragma once

#include <iosfwd>
#include <string>

#include "batch/batch.h"

// What `batch` prints of a batch: the table of groups before the merges, and the whole report as
// one JSON object (keys documented in the README).

struct BatchReportContext {
  bool dry_run = false;
  int64_t max_gap_seconds = 0;
  int stopped_by = 0;  // the signal that stopped the batch, 0 when none
};

// The groups as a table (number, subject, recordings, start, length, state, output), then why
// each group that is not merged is not, the checks of the rest, the files that did not load and
// the earlier outputs found.
void PrintBatchTable(const Batch& batch, std::ostream& out);

// One line for a group whose merge has ended: "Group 2 merged: <output> (3 recordings, ...)".
std::string GroupResultLine(size_t index, const BatchGroup& group);

// The last line: how many groups ended how, and the files that did not load.
std::string BatchSummaryLine(const Batch& batch, const BatchReportContext& context);

void PrintBatchJson(const Batch& batch, const BatchReportContext& context, std::ostream& out);
