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
struct MergeReport;
struct PlanCheck;
struct OutputVerdict;

// The texts the window composes from what the core tells it.

// What the status line says before a merge: the output's problem, or that a second recording
// is needed. Empty when nothing stands in the way.
QString OutputStatusText(const OutputVerdict& verdict);
QString TooFewRecordingsText();
// Chosen files that did not load stand in the way until they are removed.
QString NotLoadedStatusText(size_t count);
// The details of a chosen file that did not load: the reader's words, and what to do.
QString NotLoadedDetailsText(const LoadFailure& failure);
// The same for a file that offers a way out (a repair), explained in `offer`.
QString NotLoadedDetailsText(const LoadFailure& failure, const QString& offer);
// Where a relative output name puts the merged recording; empty when the name is absolute.
QString OutputPlaceText(const std::string& typed, const std::string& output);
// Before merging recordings that overlap or repeat one another: the plan's words, and a
// question whose safe answer is No.
QString OverlapQuestion(const MergePlan& plan);
// After a failed merge: where its incomplete output is, and that it must not be used.
QString PartialOutputText(const std::string& path);
QString NoOutputLeftText();
QString DeletePartialQuestion(const std::string& path);
QString DeletedText(const std::string& path);
QString NotDeletedText(const std::string& path, int systemError);

// The plan's checks, then the channels it leaves out, as lines of the log.
QStringList CheckLines(const MergePlan& plan);
QStringList CheckLines(const std::vector<PlanCheck>& checks);
// Per file, the packets the merge drops and why.
QStringList DropLines(const MergePlan& plan);

// The details view before a selection: the files that failed to load, each with the reader's
// words (which name the file), or the prompt.
// With nothing listed: what to do first.
QString LoadFailureText(const std::vector<LoadFailure>& failures, size_t recordingCount);

// The question before merging recordings of several subjects, naming each subject's files.
QString MixedSubjectsQuestion(const std::vector<std::unique_ptr<LoadedRecording>>& recordings);

// The status while input `index` (0-based) of `count` is merged: "File 2 of 3: part2.tsd".
QString FileStatusText(size_t index, size_t count, const std::string& path);
// Beside the progress bar: "File 2 of 3".
QString FileCountText(size_t index, size_t count);

// After a successful merge: the log's last lines (what was left out, when anything was), and
// the status.
QStringList MergedLogLines(const std::string& output, const MergePlan& plan,
                           const MergeReport& report);
QString MergedStatusText(const std::string& output);
