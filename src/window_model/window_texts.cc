/*
 * Builds every user-facing string of the merge window from the core's plans, verdicts, reports and
 * batch groups, so that the rest of the window only shows what these functions return. A few
 * helpers in the unnamed namespace (file name, number, system error, joining, repair figures) are
 * shared by the public functions, which are otherwise independent and keep no state. Texts read
 * from recordings pass through RecordingText to become UTF-8, while paths are used as their bytes.
 * Callers choose the function for the moment (before, during, after a merge or repair, or on the
 * folder page) and pass the core's objects unchanged.
 */
#include "window_model/window_texts.h"

#include <array>
#include <cstring>
#include <map>

#include "batch/batch.h"
#include "merge/default_output_path.h"
#include "merge/merge_engine.h"
#include "plan/left_out.h"
#include "platform/shell_command.h"
#include "recording/loaded_recording.h"
#include "recording/subject_groups.h"
#include "recording/time_stamp.h"
#include "repair/repair.h"

namespace {

// Takes everything after the last '/'. With no '/', rfind gives npos and npos + 1 wraps to 0, so
// the whole path comes back: "a/b.tsd" gives "b.tsd", "b.tsd" stays "b.tsd".
std::string FileName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

std::string Number(uint64_t value) {
  return std::to_string(value);
}

// Empty for 0, so callers can append it unconditionally; otherwise strerror's words in parentheses
// after a space.
std::string Reason(int systemError) {
  return systemError == 0 ? std::string() : " (" + std::string(std::strerror(systemError)) + ")";
}

// Puts the separator only between parts, never before the first; an empty vector yields an empty
// string and one part yields it unchanged.
std::string Joined(const std::vector<std::string>& parts, const std::string& between) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? between : "") + parts[i];
  return text;
}

// What the merge drops, per reason, in the window's words.
constexpr std::array<const char*, kDropKindCount> kDroppedWords = {
    "packets of an unknown kind",
    "second file headers",
    "channel headers inside the data",
    "data packets of a channel number out of range",
    "data packets of a channel without a channel header",
    "data packets of an odd length",
    "settings packets of a recorder release that writes none",
    "FILTER packets, which this recorder release writes without data",
    "TABLE packets, which this recorder release writes without data",
    "packets of a structure version this program cannot read",
    "tag-9 packets, which a merge never carries",
    "packets too short for their fields",
    "settings packets, which only the earliest recording gives",
    "data packets of channels that are not merged",
    "channel headers beyond those the file header announces",
};

// The bytes the repair keeps out of the whole file, with the number it cuts, all as plain
// integers.
std::string Kept(const RepairPlan& plan) {
  return Number(plan.salvage_point) + " of " + Number(plan.file_size) + " bytes (" +
         Number(plan.CutBytes()) + " cut)";
}

// Dereferences plan.closed, so it may only be called when the repair closes a segment. The closed
// segment is the one after those kept whole: with 2 whole segments it reads "segment 3".
std::string ClosedSegmentText(const RepairPlan& plan) {
  const ClosedSegment& closed = *plan.closed;
  return "segment " + Number(plan.whole_segments + 1) + ", " + FormatTimeStamp(closed.start_time) +
         " to " + FormatTimeStamp(closed.stop_time) + " (" + Number(closed.duration_seconds) +
         " s)";
}

// What the added summary packet counts: its own, when the cut left them readable, else 0.
std::string CountsText(const RepairPlan& plan) {
  // Also needs plan.closed set; when the cut took the recorder's counts, the text says they are 0
  // instead of showing the closing summary's figures.
  if (!plan.closed->counts_kept) {
    return "its epoch, event and aux counts are 0: the recorder's counts were lost with the end "
           "of the file";
  }
  const KorSummary& summary = plan.closing_summary;
  return "its " + Number(summary.epochCount()) + " epochs, " + Number(summary.eventCount()) +
         " events and " + Number(summary.auxCount()) + " aux are those of its own summary packet";
}

}  // namespace

// Only an ASCII lowercase first letter is raised, and a full stop is added only when the text does
// not already end with one; an empty text stays empty rather than becoming ".".
std::string Sentence(std::string text) {
  if (text.empty()) return text;
  if (text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
  if (text.back() != '.') text += '.';
  return text;
}

// Each byte is one Latin-1 character. Bytes below 0x80 copy as they are, and the others become two
// UTF-8 bytes: 0xE9 gives 0xC0|(233>>6) = 0xC3, then 0x80|(233&0x3F) = 0xA9.
std::string RecordingText(const std::string& latin1) {
  std::string utf8;
  for (const char byte : latin1) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x80) {
      utf8 += byte;
    } else {
      utf8 += char(0xC0 | (code >> 6));
      utf8 += char(0x80 | (code & 0x3F));
    }
  }
  return utf8;
}

std::string OutputStatusText(const OutputVerdict& verdict) {
  // The merge's own words, as a sentence of the status line, and what to do about them.
  std::string text = OutputProblemText(verdict);
  // Capitalises like Sentence but adds no full stop, because each case below ends the sentence in
  // its own way.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
  switch (verdict.problem) {
    case OutputProblem::kEmpty:
    case OutputProblem::kBlankName:
      return text + ": type or choose a name for the merged recording.";
    case OutputProblem::kIsInput:
    case OutputProblem::kExists:
      return text + ": choose another name.";
    case OutputProblem::kFolderName:
    case OutputProblem::kIsFolder:
      return text + ".";
    case OutputProblem::kFolderNotWritable:
    case OutputProblem::kNameTooLong:
    case OutputProblem::kUnusableName:
      // These problems come from the file system, so the system error's words are appended when
      // there is one.
      return text + Reason(verdict.system_error);
    // Any other problem, including none, shows OutputProblemText's words as they are.
    default:
      return text;
  }
}

std::string TooFewRecordingsText() {
  return "At least two recordings are needed: use Add... or drop files on the list.";
}

std::string NotLoadedStatusText(size_t count) {
  return count == 1 ? "A chosen file did not load: remove it (Delete) to merge the others."
                    : Number(count) +
                          " chosen files did not load: remove them (Delete) to merge the others.";
}

std::string OutputPlaceText(const std::string& typed, const std::string& output) {
  // Empty when nothing is typed or the name starts with '/', since then the typed text already
  // says where the output goes; only a relative name needs the full output path spelled out.
  if (typed.empty() || typed.front() == '/') return {};
  return "The merged recording goes beside the earliest recording: " + output;
}

std::string FailedEarlierStatusText() {
  return "An earlier merge into this name failed: delete its incomplete output (Alt+D) or "
         "choose another name.";
}

std::string FailedEarlierCheckText(const std::string& path, bool isOutput) {
  // When the path is the chosen output, "this name" stands for it; otherwise only its file name is
  // given before the full path.
  return "An earlier merge into " + (isOutput ? std::string("this name") : FileName(path)) +
         " failed: " + path +
         " holds its incomplete output, which ends with the error. Delete it (Alt+D) to use the "
         "name.";
}

std::string DeleteEarlierOutputQuestion(const std::string& path) {
  return "Delete the incomplete output of an earlier merge?\n\n" + path +
         "\n\nIt holds only part of a merge and ends with the error that stopped it: it cannot "
         "be used as a recording. Its name is then free for this merge.";
}

std::string FailingRowText(const std::string& path, const std::string& reason) {
  return "DAMAGED: " + path + " (" + reason + ")";
}

// Gives only the file name, where FailingCheckText gives the full path and the reader's reason.
std::string FailingStatusText(const std::string& path, bool repairable) {
  // Short enough for the status line of the window at its starting size.
  return "The merge would fail on " + FileName(path) + ": " +
         (repairable ? "repair a copy (Alt+P) or remove it (Delete)." : "remove it (Delete).");
}

std::string FailingCheckText(const std::string& path, const std::string& reason, bool repairable) {
  return "The merge would fail on " + path + ": " + reason + ". " +
         (repairable ? "Repair a copy of it (Alt+P) or remove it (Delete)."
                     : "Remove it (Delete) to merge the others.");
}

// Speaks of "this recording" because the details view already shows which file is meant.
std::string FailingDetailsText(const std::string& reason, bool repairable) {
  return "The merge would fail on this recording: " + reason + ".\n\n" +
         (repairable ? "Repair a copy... (Alt+P) or remove it (Remove or Delete)."
                     : "Remove it (Remove or Delete) to merge the other recordings.");
}

std::string SpaceStatusText(const std::string& folder) {
  return "Too little free space in " + folder + ": choose another folder (...).";
}

std::string SpaceCheckText(const std::string& folder, uint64_t free, uint64_t needed) {
  return "Too little free space: " + folder + " has " + SizeText(free) +
         " free, the merged recording needs " + SizeText(needed) +
         ". Choose another folder for it (...), or make room.";
}

// Stops at TiB: the loop divides by 1024 only while a larger unit is left. Anything under 1024
// reads as whole bytes with no decimal.
std::string SizeText(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return Number(bytes) + " bytes";
  double value = double(bytes);
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  // One decimal, rounded down, so that a shortfall never reads as enough.
  const auto tenths = uint64_t(value * 10);
  return Number(tenths / 10) + "." + Number(tenths % 10) + " " + kUnits[unit];
}

std::string NotLoadedDetailsText(const LoadFailure& failure, const std::string& offer) {
  const std::string start =
      "This file did not load, and nothing can be merged while it is listed:\n\n" +
      failure.error_text + "\n\n";
  // Without an offer, removing the file is the only way forward; with one, the offer comes first
  // and removal is the alternative.
  if (offer.empty()) return start + "Remove it (Remove or Delete) to merge the other recordings.";
  return start + offer + "\n\nOr remove it (Remove or Delete) to merge the other recordings.";
}

std::string LoadFailureText(const std::vector<LoadFailure>& failures, size_t recordingCount) {
  // Three cases: nothing added yet, recordings loaded with none failing, or a list of the
  // failures, each on its own line ending with a line feed.
  if (failures.empty() && recordingCount == 0) {
    return "Add the recordings of one subject (Add...), or drop them on the list above.";
  }
  if (failures.empty()) return "Select a file from the list above to display recording information";
  std::string text = "The following file(s) failed to load:\n";
  for (const LoadFailure& failure : failures) text += failure.error_text + "\n";
  return text;
}

std::string CheckText(const PlanCheck& check) {
  // The plan's words where they name no option of the command line; else the window's own.
  if (check.kind == check_kind::kNewerRelease && !check.files.empty()) {
    return check.files.front() +
           " was written by a newer recorder release than this program knows: the merge asks "
           "before it reads it. Ignore merges it, dropping what this program cannot read of it; "
           "Abort stops the merge.";
  }
  // The window's wording needs exactly two files, the one before and the one after the change; any
  // other count falls back to the plan's message.
  if (check.kind == check_kind::kClockChange && check.files.size() == 2) {
    return "The clocks change between " + check.files[0] + " and " + check.files[1] +
           " (daylight saving time): the gap between them, and so the merge, depends on the "
           "time zone their local times are taken in.";
  }
  return Sentence(check.message);
}

// kDroppedWords is indexed by the numeric value of drop.kind, so its entries must stay in the
// order of the drop kinds and number exactly kDropKindCount.
std::string DropText(const std::string& path, const PlannedDrop& drop) {
  return FileName(path) + ": the merge drops " + kDroppedWords[size_t(drop.kind)] + ": " +
         Number(drop.packets) + " (" + Number(drop.bytes) + " bytes)";
}

std::string MixedSubjectsQuestion(const std::vector<const LoadedRecording*>& recordings) {
  std::string text = "These recordings belong to different subjects:\n";
  // One line per subject as grouped by GroupBySubject: the subject converted from the recording's
  // bytes, then its members' file names without folders, separated by commas.
  for (const auto& [subject, members] : GroupBySubject(recordings)) {
    std::vector<std::string> files;
    for (const LoadedRecording* member : members) files.push_back(FileName(member->FilePath()));
    text += "\n\"" + RecordingText(subject) + "\": " + Joined(files, ", ");
  }
  return text + "\n\nMerge anyway?";
}

// Each check already reads as a sentence; they are listed one per line under the heading.
std::string OverlapQuestion(const std::vector<std::string>& checks) {
  std::string text = "These recordings overlap or repeat one another:\n";
  for (const std::string& check : checks) text += "\n" + check;
  return text + "\n\nThe merged recording would hold the same time twice. Merge anyway?";
}

// The index is zero-based: index 0 of 3 reads "File 1 of 3".
std::string FileStatusText(size_t index, size_t count, const std::string& path) {
  return FileCountText(index, count) + ": " + FileName(path);
}

std::string FileCountText(size_t index, size_t count) {
  return "File " + Number(index + 1) + " of " + Number(count);
}

std::string StopMergeQuestion(bool thenClose) {
  return std::string(thenClose ? "Stop the merge and close the window?" : "Stop the merge?") +
         "\n\nThe output file then holds the part merged so far, ending with a line that says it "
         "was stopped; you are asked whether to delete it.";
}

std::string MergedLogText(const std::string& output) {
  return "The merged recording is complete, verified and on disk: " + output;
}

std::vector<std::string> ChannelsLeftOutLines(const MergePlan& plan) {
  std::vector<std::string> lines;
  // The channel is taken by value, so renaming it here for display leaves the plan's copy
  // unchanged.
  for (PlannedChannel channel : ChannelsNotMerged(plan)) {
    // The name is the recording's text; the reason names files, whose bytes stay as they are.
    channel.name = RecordingText(channel.name);
    // Only the name is converted; ChannelNotMergedText adds the reason, whose file paths stay as
    // their bytes.
    lines.push_back("WARNING: " + ChannelNotMergedText(channel));
  }
  return lines;
}

std::string LeftOutLine(const MergePlan& plan, const MergeReport& report) {
  // Only the number of channels left out is passed on, together with the report's dropped packets.
  return LeftOutText(ChannelsNotMerged(plan).size(), report.dropped);
}

std::string MergedStatusText(const std::string& output) {
  return "Merged into " + output;
}

std::string NoOutputLeftText() {
  return "The merge failed before it wrote an output file.";
}

std::string DeletePartialAndCloseQuestion(const std::string& partialText) {
  return partialText + "\n\nDelete it before the window closes?";
}

std::string DeletedText(const std::string& path) {
  return "Deleted the incomplete output " + path;
}

std::string KeptText(const std::string& path) {
  return "Kept the incomplete output " + path + ": it must not be used as a recording.";
}

std::string NotDeletedText(const std::string& path) {
  return "Could not delete " + path + ": it is still there.";
}

std::string GoneText(const std::string& path) {
  return "The incomplete output " + path + " is not there any more.";
}

std::string ChangedPartialText(const std::string& path) {
  return path +
         " has changed since the merge left its incomplete output there: it is not the "
         "merge's to delete, and is left as it is.";
}

std::string DropRefusedText(const std::vector<std::string>& refusals) {
  std::string text = "Not added:";
  for (const std::string& refusal : refusals) text += "\n\n" + refusal;
  return text;
}

std::string RepairedCopyPath(const std::string& path) {
  return PathWithNameSuffix(path, "_repaired");
}

std::string CutShortRowText(const std::string& path) {
  return "CUT SHORT: " + path + " \u2014 Repair a copy...";
}

// The single-file wording is used only when the one failing file is also the one cut short; every
// other mix gets the count of failed files.
std::string CutShortStatusText(size_t failed, size_t cutShort) {
  // Short enough for the status line of the window at its starting size.
  if (failed == 1 && cutShort == 1) {
    return "A file was cut short: repair a copy (Alt+P) or remove it (Delete).";
  }
  return Number(failed) + " chosen files did not load: repair (Alt+P) or remove them (Delete).";
}

// The repaired copy is named by its file name alone because it is written beside the original.
std::string CutShortExplanation(const RepairPlan& plan, const std::string& output) {
  return "It was cut short: " + plan.reason +
         ".\n\nRepair a copy... (Alt+P, or double-click) writes " + FileName(output) +
         " beside it, keeping the first " + Kept(plan) +
         ", and lists it in its place. The original is not changed.";
}

std::string RepairQuestion(const std::string& path, const std::string& output,
                           const RepairPlan& plan) {
  std::string text = "Repair a copy of " + path + "?\n\nThe copy, " + output +
                     ", keeps the first " + Kept(plan) +
                     ": the recording up to its last whole packet.";
  // A summary packet is mentioned only when the repair closes a segment; otherwise the kept part
  // already ends with its own.
  if (plan.closed) {
    text += " A summary packet is added to close " + ClosedSegmentText(plan) + "; " +
            CountsText(plan) + ".";
  }
  return text + "\n\nThe original is not changed.";
}

std::string RepairedCopyExistsQuestion(const std::string& path, const std::string& copy) {
  return copy + " is there already, and it is a repaired copy of " + path +
         ": the same recording up to its last whole packet, closed.\n\nUse that copy in its "
         "place, or write another copy under a new name?";
}

// With taken false the text says the folder takes no new file, so the output's name is not shown
// at all.
std::string RepairNameTakenTitle(const std::string& output, bool taken) {
  return "KorMerge - " +
         (taken ? FileName(output) + " is taken" : std::string("that folder takes no new file")) +
         ": save the repaired copy as";
}

std::string RepairingStatusText(const std::string& path) {
  return "Writing a repaired copy of " + FileName(path) + "...";
}

std::string StopRepairQuestion(const std::string& path) {
  return "Stop the repair and close the window?\n\nThe repaired copy of " + path +
         " is then not written; the original is not changed.";
}

std::vector<std::string> RepairedLines(const std::string& path, const std::string& output,
                                       const RepairResult& result) {
  const RepairPlan& plan = result.plan;
  // Three fixed lines (size written, bytes kept and why, whole segments), then the closing line,
  // then the note about the original, always in this order.
  std::vector<std::string> lines{
      "Repaired " + path + " into " + output + ", " + Number(plan.OutputSize()) +
          " bytes, checked and on disk.",
      "Kept: " + Kept(plan) + ", up to the end of the last whole packet (" + plan.reason + ").",
      "Segments kept whole: " + Number(plan.whole_segments) + "."};
  lines.push_back(plan.closed ? "Closed by the repair: " + ClosedSegmentText(plan) + "; " +
                                    CountsText(plan) + "."
                              : "Closed by the repair: none: the kept part ends with its own "
                                "summary packet.");
  lines.push_back("The original, " + path + ", is not changed.");
  return lines;
}

std::string RepairFailedText(const std::string& path, const std::string& output,
                             const RepairResult& result) {
  // Some of the reader's reasons end with their own full stop.
  std::string reason = result.error;
  // An empty reason still gets a full stop, so the sentence never ends at the colon.
  if (reason.empty() || reason.back() != '.') reason += '.';
  std::string text = "The repair of " + path + " into " + output + " failed: " + reason;
  // Nothing-to-repair replaces the failure text, yet the kept-at note and the closing sentence
  // about the original are still appended.
  if (result.plan.verdict == RepairVerdict::kNothingToRepair) {
    text = path + " has nothing to repair now: no damage found; nothing written.";
  }
  if (!result.kept_at.empty()) text += " The repaired file is kept at " + result.kept_at + ".";
  return text + " The original is not changed.";
}

std::string GroupStateText(const BatchGroup& group) {
  return GroupStateName(group.state);
}

std::string GroupToolTip(const BatchGroup& group) {
  std::vector<std::string> lines;
  // The first line is the state, followed by the reason when there is one; then the session break,
  // output, each recording's path and each check as a warning.
  lines.push_back(group.reason.empty() ? GroupStateText(group)
                                       : GroupStateText(group) + ": " + group.reason);
  // The session break line appears only when IsWorthSaying accepts it.
  if (IsWorthSaying(group.session_break))
    lines.push_back("New session: " + group.session_break_text);
  if (!group.output.empty()) lines.push_back("Output: " + group.output);
  for (const ScannedRecording& recording : group.recordings) lines.push_back(recording.path);
  for (const PlanCheck& check : group.checks) lines.push_back("WARNING: " + CheckText(check));
  return Joined(lines, "\n");
}

std::string GroupLogLine(const BatchGroup& group, const std::string& text) {
  // The name without its folder: the merge's own lines name the files in full.
  return FileName(GroupName(group)) + ": " + text;
}

std::string GroupResultText(const BatchGroup& group) {
  // A merged group shows its state alone even when it carries a reason.
  return group.reason.empty() || group.state == GroupState::kMerged
             ? GroupStateText(group)
             : GroupStateText(group) + ": " + group.reason;
}

std::string ScanSummaryText(const Batch& batch) {
  std::map<GroupState, size_t> counts;
  // std::map keeps the states in enum order, so the parts are listed in that order whatever order
  // the groups came in, each state once with its count.
  for (const BatchGroup& group : batch.groups) ++counts[group.state];
  std::vector<std::string> parts;
  for (const auto& [state, count] : counts)
    parts.push_back(Number(count) + " " + GroupStateName(state));
  // Unloadable files are counted on top of the group summary, even when no group was found.
  std::string text = batch.groups.empty()
                         ? "No recordings found."
                         : Number(batch.groups.size()) + " group(s): " + Joined(parts, ", ") + ".";
  if (!batch.unloadable.empty()) {
    text += " " + Number(batch.unloadable.size()) + " file(s) did not load (see the log).";
  }
  return text;
}

std::string ScanningText(const std::string& folder) {
  return "Looking for recordings in " + folder + "...";
}

std::string MergingGroupText(size_t started, size_t count, const BatchGroup& group) {
  return "Group " + Number(started) + " of " + Number(count) + ": " + GroupName(group);
}

std::string NotAnInputLine(const SkippedFile& file) {
  return "Not an input: " + file.path + ": " + file.reason;
}

std::string PartialFilesLine(const BatchGroup& group) {
  return "Partial files of merges that never finished, unused; remove them with: " +
         platform::RemoveFilesCommand(group.partial_files);
}

std::string BatchEndedText(const std::map<GroupState, size_t>& ended) {
  // A state missing from the map counts as 0, so "merged" and "failed" always appear: {kMerged: 2,
  // kNotStarted: 1} gives "2 merged, 0 failed, 1 not started.".
  const auto count = [&](GroupState state) {
    const auto found = ended.find(state);
    return found == ended.end() ? size_t{0} : found->second;
  };
  std::string text = Number(count(GroupState::kMerged)) + " merged, " +
                     Number(count(GroupState::kFailed)) + " failed";
  // What a merge found instead of merging: another run had the group, or merged it meanwhile.
  for (const auto& [state, number] : ended) {
    if (state != GroupState::kMerged && state != GroupState::kFailed &&
        state != GroupState::kNotStarted)
      text += ", " + Number(number) + " " + GroupStateName(state);
  }
  // "not started" is kept out of the loop above so that it always comes last.
  if (count(GroupState::kNotStarted) > 0)
    text += ", " + Number(count(GroupState::kNotStarted)) + " not started";
  return text + ".";
}

std::string NothingCheckedText() {
  return "No group is checked: check the groups to merge (Space), then Merge checked.";
}

std::string StopBatchQuestion(bool thenClose) {
  return std::string(thenClose ? "Stop merging the folder and close the window?"
                               : "Stop merging the folder?") +
         "\n\nThe groups being merged are stopped and their unfinished outputs removed; the "
         "groups merged so far are kept.";
}
