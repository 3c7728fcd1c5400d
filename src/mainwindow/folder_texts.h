#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <string>

#include "batch/batch_group.h"

struct Batch;

// The texts of the folder view (mainwindow/folder_view.h), composed from what the batch reports.

// The state as the table shows it: the batch's own name of it ("merged", "refused"...).
QString GroupStateText(const BatchGroup& group);
// On hover over a group: its state and why, its output, its recordings, and the plan's checks.
QString GroupToolTip(const BatchGroup& group);

// A line of the log about a group, under the file name the group goes by.
QString GroupLogLine(const BatchGroup& group, const QString& text);
// What became of a group, for the log: "merged", "failed: <why>".
QString GroupResultText(const BatchGroup& group);

// After the scan: how many groups of which state, and how many files did not load.
QString ScanSummaryText(const Batch& batch);
// The log's lines after the scan: each file that did not load (the reader's words, which name
// it), each file found that is no input (an earlier output, a recording cut short whose repaired
// copy is there), and the partial files of merges that never finished, with the command that
// removes them.
QStringList ScanLogLines(const Batch& batch);

// While the checked groups are merged: which of how many, and its name.
QString MergingStatusText(size_t started, size_t count, const BatchGroup& group);
// After the merges: how many ended how ("2 merged, 0 failed, 1 busy, 1 not started.").
QString BatchEndedText(const std::map<GroupState, size_t>& ended);

// The question before the view closes while groups are being merged.
QString StopBatchQuestion();
