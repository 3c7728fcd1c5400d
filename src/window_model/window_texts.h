#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "merge/output_name.h"
#include "plan/merge_plan.h"
#include "recording/recording_set.h"

struct Batch;
struct BatchGroup;
struct MergeReport;
struct SkippedFile;
enum class GroupState;
class LoadedRecording;
struct RepairPlan;
struct RepairResult;

// The window's texts, composed from what the core tells it, in the window's own words: the
// plan's kinds are keys, never texts to show. UTF-8 with line feeds; paths as their bytes.

// "the merge drops" -> "The merge drops.": a sentence for the window from a part of the core's.
std::string Sentence(std::string text);
// Texts stored inside recordings (subject, channel names and units) are one byte per character.
std::string RecordingText(const std::string& latin1);

// Before a merge: what stands in the way, or where the merged recording goes.
std::string OutputStatusText(const OutputVerdict& verdict);
std::string TooFewRecordingsText();
std::string NotLoadedStatusText(size_t count);
std::string OutputPlaceText(const std::string& typed, const std::string& output);
// The output's name holds the incomplete output of an earlier merge.
std::string FailedEarlierStatusText();
std::string FailedEarlierCheckText(const std::string& path, bool isOutput);
std::string DeleteEarlierOutputQuestion(const std::string& path);

// A recording the merge would fail on (the plan's verdict): its row, the status, the check.
std::string FailingRowText(const std::string& path, const std::string& reason);
std::string FailingStatusText(const std::string& path, bool repairable);
std::string FailingCheckText(const std::string& path, const std::string& reason, bool repairable);
std::string FailingDetailsText(const std::string& reason, bool repairable);
// The output's folder has too little room for the merged recording.
std::string SpaceStatusText(const std::string& folder);
std::string SpaceCheckText(const std::string& folder, uint64_t free, uint64_t needed);
// "3.4 MiB".
std::string SizeText(uint64_t bytes);

// The details view: a file that did not load, and what to do; before a selection, the files
// that failed, or what to do first.
std::string NotLoadedDetailsText(const LoadFailure& failure, const std::string& offer = {});
std::string LoadFailureText(const std::vector<LoadFailure>& failures, size_t recordingCount);

// A check of the plan as the check list shows it, and the packets the merge drops of one file.
std::string CheckText(const PlanCheck& check);
std::string DropText(const std::string& path, const PlannedDrop& drop);

// Questions before a merge, whose safe answer is No.
std::string MixedSubjectsQuestion(const std::vector<const LoadedRecording*>& recordings);
std::string OverlapQuestion(const std::vector<std::string>& checks);

// During a merge.
std::string FileStatusText(size_t index, size_t count, const std::string& path);
std::string FileCountText(size_t index, size_t count);
std::string StopMergeQuestion(bool thenClose);
// After it.
std::string MergedLogText(const std::string& output);
// Each channel the merge leaves out, with the plan's reason, as warnings before it starts; after
// it, what was left out and dropped in one line ("1 channel left out; dropped: ..."), empty when
// nothing was.
std::vector<std::string> ChannelsLeftOutLines(const MergePlan& plan);
std::string LeftOutLine(const MergePlan& plan, const MergeReport& report);
std::string MergedStatusText(const std::string& output);
std::string NoOutputLeftText();
std::string DeletePartialAndCloseQuestion(const std::string& partialText);
std::string DeletedText(const std::string& path);
std::string KeptText(const std::string& path);
std::string NotDeletedText(const std::string& path);
std::string GoneText(const std::string& path);
std::string ChangedPartialText(const std::string& path);
// A dropped file that is not a recording, or more than one folder.
std::string DropRefusedText(const std::vector<std::string>& refusals);

// The repair of a recording cut short, in the words of `kormerge-cli repair`.
std::string RepairedCopyPath(const std::string& path);
std::string CutShortRowText(const std::string& path);
std::string CutShortStatusText(size_t failed, size_t cutShort);
std::string CutShortExplanation(const RepairPlan& plan, const std::string& output);
std::string RepairQuestion(const std::string& path, const std::string& output,
                           const RepairPlan& plan);
std::string RepairedCopyExistsQuestion(const std::string& path, const std::string& copy);
std::string RepairNameTakenTitle(const std::string& output, bool taken);
std::string RepairingStatusText(const std::string& path);
std::string StopRepairQuestion(const std::string& path);
std::vector<std::string> RepairedLines(const std::string& path, const std::string& output,
                                       const RepairResult& result);
std::string RepairFailedText(const std::string& path, const std::string& output,
                             const RepairResult& result);

// The folder page.
std::string GroupStateText(const BatchGroup& group);
std::string GroupToolTip(const BatchGroup& group);
std::string GroupLogLine(const BatchGroup& group, const std::string& text);
std::string GroupResultText(const BatchGroup& group);
std::string ScanSummaryText(const Batch& batch);
std::string ScanningText(const std::string& folder);
std::string MergingGroupText(size_t started, size_t count, const BatchGroup& group);
// The log's lines after a scan: a file found that is no input, and a group's partial files
// with the command that removes them.
std::string NotAnInputLine(const SkippedFile& file);
std::string PartialFilesLine(const BatchGroup& group);
// After the merges: how many ended how ("2 merged, 0 failed, 1 busy, 1 not started.").
std::string BatchEndedText(const std::map<GroupState, size_t>& ended);
std::string NothingCheckedText();
std::string StopBatchQuestion(bool thenClose);
