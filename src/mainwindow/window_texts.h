#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class LoadedRecording;
struct LoadFailure;
struct MergePlan;
struct PlanCheck;
struct OutputVerdict;

// The texts the window composes from what the core tells it.

// What the status line says before a merge: the output's problem, or that a second recording
// is needed. Empty when nothing stands in the way.
QString OutputStatusText(const OutputVerdict& verdict);
QString TooFewRecordingsText();

// The plan's checks: the first in the status line, with how many more; all of them on hover
// and in the log.
QString ChecksStatusText(const MergePlan& plan);
QStringList CheckLines(const MergePlan& plan);
QStringList CheckLines(const std::vector<PlanCheck>& checks);

// The details view before a selection: the files that failed to load, each with the reader's
// words (which name the file), or the prompt.
QString LoadFailureText(const std::vector<LoadFailure>& failures);

// The question before merging recordings of several subjects, naming each subject's files.
QString MixedSubjectsQuestion(const std::vector<std::unique_ptr<LoadedRecording>>& recordings);

// The status while input `index` (0-based) of `count` is merged: "File 2 of 3: part2.tsd".
QString FileStatusText(size_t index, size_t count, const std::string& path);

// After a successful merge: the log's last line, and the status.
QString MergedLogText(const std::string& output);
QString MergedStatusText(const std::string& output);
