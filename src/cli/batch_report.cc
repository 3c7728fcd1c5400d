/*
 * Renders a batch for people and for programs. PrintBatchTable writes the table of groups,
 * followed by their reasons and checks, load failures, skipped files and partial files.
 * GroupResultLine gives the one-line outcome of a finished group, and BatchSummaryLine counts the
 * groups by state for the final line. PrintBatchJson writes the same facts as one ordered JSON
 * object. The helpers in the anonymous namespace each build one piece of text or JSON from a
 * BatchGroup, and paths and texts in the text output pass through Escaped.
 */
#include "cli/batch_report.h"

#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/json_report.h"
#include "cli/load_failures.h"
#include "cli/plan_report.h"
#include "cli/terminal_text.h"
#include "plan/left_out.h"
#include "platform/interrupts.h"
#include "platform/local_time.h"
#include "platform/shell_command.h"
#include "recording/time_stamp.h"

namespace {

using Json = nlohmann::ordered_json;

// The stop of the recording that stops last (with overlaps, not always the last to start).
KorTimeStamp LatestStop(const BatchGroup& group) {
  // Starts from the first recording and keeps the one with the largest stop_seconds. On a tie the
  // earlier recording in the list stays, because only a strictly larger stop replaces it.
  const ScannedRecording* latest = &group.recordings.front();
  for (const ScannedRecording& recording : group.recordings) {
    if (recording.stop_seconds > latest->stop_seconds) latest = &recording;
  }
  return latest->stop_time;
}

void PrintGroupRows(const Batch& batch, std::ostream& out) {
  // The header's column widths match the setw widths below: 5 for the number, 12 for the subject,
  // 5 for files, 6 for length and 14 for state.
  out << "    #  Subject       Files  Start                Length  State           Output\n";
  for (size_t i = 0; i < batch.groups.size(); ++i) {
    const BatchGroup& group = batch.groups[i];
    // Groups are numbered from 1, as in GroupResultLine. std::left stays in force for the text
    // columns, and std::right is restored before the output column so that the next row's number
    // is again right-aligned.
    out << std::setw(5) << i + 1 << "  " << std::left << std::setw(12) << Escaped(group.subject_id)
        << "  " << std::setw(5) << group.recordings.size() << "  "
        << FormatTimeStamp(group.recordings.front().start_time) << "  " << std::setw(6)
        << GroupLengthText(group) << "  " << std::setw(14) << GroupStateName(group.state) << "  "
        << std::right << (group.output.empty() ? "-" : Escaped(group.output)) << "\n";
  }
}

// Why a group is what it is, and what the plan found worth knowing.
void PrintReasonsAndChecks(const Batch& batch, std::ostream& out) {
  // The heading is printed before the first group that has something to say, and not at all when
  // no group has.
  bool any = false;
  for (size_t i = 0; i < batch.groups.size(); ++i) {
    const BatchGroup& group = batch.groups[i];
    // A group is skipped only when it has no reason, no checks, no channels left out and no
    // session break worth saying.
    if (group.reason.empty() && group.checks.empty() && group.channels_left_out.empty() &&
        !IsWorthSaying(group.session_break))
      continue;
    if (!any) out << "\nReasons and checks:\n";
    any = true;
    out << std::setw(5) << i + 1 << "  " << GroupStateName(group.state);
    if (!group.reason.empty()) out << ": " << Escaped(group.reason);
    // A single group also names the path of its one recording.
    if (group.state == GroupState::kSingle)
      out << " (" << Escaped(group.recordings.front().path) << ")";
    out << "\n";
    if (IsWorthSaying(group.session_break)) {
      out << "       new session: " << Escaped(group.session_break_text) << "\n";
    }
    for (const PlanCheck& check : group.checks) {
      out << "       " << check.kind << ": " << Escaped(check.message) << "\n";
    }
    for (const PlannedChannel& channel : group.channels_left_out) {
      out << "       WARNING: " << Escaped(ChannelNotMergedText(channel)) << "\n";
    }
  }
}

// Files that merges into the groups' outputs staged and never finished, and how to remove them.
void PrintPartialFiles(const Batch& batch, std::ostream& out) {
  std::vector<std::string> files;
  for (const BatchGroup& group : batch.groups) {
    files.insert(files.end(), group.partial_files.begin(), group.partial_files.end());
  }
  // When no group has partial files, the whole section is left out.
  if (files.empty()) return;
  out << "\nPartial files of merges that never finished (killed, or beaten to the output's "
         "name); nothing uses them:\n";
  for (const std::string& file : files) out << "  " << Escaped(file) << "\n";
  // One remove command is built from all the files together and escaped as a whole.
  out << "Remove them with:\n  " << Escaped(platform::RemoveFilesCommand(files)) << "\n";
}

std::string Counted(size_t count, const std::string& thing) {
  // Adds an "s" to every count but 1: "0 groups", "1 group", "3 groups".
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

Json CountsJson(const std::optional<SegmentCounts>& counts) {
  // A group without counts is null in the JSON, not an object of zeros.
  if (!counts) return nullptr;
  return Json{{"events", counts->events}, {"epochs", counts->epochs}, {"aux", counts->aux}};
}

// Each reason with what it dropped; null where the merge or its plan has not run.
Json DroppedJson(const std::optional<DropCounts>& dropped) {
  if (!dropped) return nullptr;
  Json json = Json::array();
  // Rules appear in kDropRules order and are indexed by their kind. A rule that dropped no packets
  // is left out, so a merge that dropped nothing gives an empty array, not null.
  for (const DropRule& rule : kDropRules) {
    const DropCount& count = (*dropped)[static_cast<size_t>(rule.kind)];
    if (count.packets == 0) continue;
    json.push_back({{"kind", rule.id}, {"packets", count.packets}, {"bytes", count.bytes}});
  }
  return json;
}

Json GroupJson(const BatchGroup& group) {
  Json json;
  json["subject"] = group.subject_id;
  PutNames(json, "files", group.Files());
  // An empty output name is written as null.
  if (group.output.empty()) {
    json["output"] = nullptr;
  } else {
    PutName(json, "output", group.output);
  }
  json["state"] = GroupStateName(group.state);
  json["reason"] = group.reason.empty() ? Json(nullptr) : Json(group.reason);
  json["startTime"] = FormatTimeStamp(group.recordings.front().start_time);
  json["stopTime"] = FormatTimeStamp(LatestStop(group));
  // A negative start second gives a null duration instead of a computed difference.
  json["durationSeconds"] =
      group.StartSeconds() < 0 ? Json(nullptr) : Json(group.StopSeconds() - group.StartSeconds());
  json["inputBytes"] = group.InputBytes();
  json["outputSize"] = group.output_size ? Json(*group.output_size) : Json(nullptr);
  json["finalCounts"] = CountsJson(group.final_counts);
  json["checks"] = Json::array();
  for (const PlanCheck& check : group.checks) json["checks"].push_back(PlanCheckJson(check));
  json["channelsLeftOut"] = Json::array();
  for (const PlannedChannel& channel : group.channels_left_out) {
    json["channelsLeftOut"].push_back({{"name", channel.name}, {"reason", channel.reason}});
  }
  json["dropped"] = DroppedJson(group.dropped);
  json["sessionBreak"] =
      group.session_break_text.empty() ? Json(nullptr) : Json(group.session_break_text);
  PutNames(json, "partialFiles", group.partial_files);
  return json;
}

// "; 1 of them is damaged (...)", as merge says it, for the inputs found damaged; a dry run has
// no warnings, only checks.
std::string DamagedText(size_t damaged, const std::string& of_them, bool dry_run = false) {
  // Nothing is added when no input is damaged. Example: 2 with "of them" gives "; 2 of them are
  // damaged (see the warnings; --strict refuses damaged inputs)".
  if (damaged == 0) return {};
  return "; " + std::to_string(damaged) + " " + of_them + " " + (damaged == 1 ? "is" : "are") +
         " damaged (see the " + (dry_run ? "checks" : "warnings") +
         "; --strict refuses damaged inputs)";
}

Json SkippedJson(const std::string& path, const std::string& reason) {
  Json json;
  PutName(json, "path", path);
  json["reason"] = reason;
  return json;
}

// Maps each skipped file through the path-and-reason form, so earlier outputs, repaired originals
// and unloadable files share one JSON shape.
Json SkippedJson(const std::vector<SkippedFile>& files) {
  Json json = Json::array();
  for (const SkippedFile& file : files) json.push_back(SkippedJson(file.path, file.reason));
  return json;
}

}  // namespace

void PrintBatchTable(const Batch& batch, std::ostream& out) {
  size_t recordings = 0;
  for (const BatchGroup& group : batch.groups) recordings += group.recordings.size();
  out << "Found " << Counted(recordings, "recording") << " in "
      << Counted(batch.groups.size(), "group");
  // The count of files that did not load is added only when there are some.
  if (!batch.unloadable.empty()) out << "; " << batch.unloadable.size() << " did not load";
  out << ".\n\n";
  // The row table is printed only when there are groups. The headings below are printed only when
  // their lists are not empty.
  if (!batch.groups.empty()) PrintGroupRows(batch, out);
  PrintReasonsAndChecks(batch, out);
  if (!batch.unloadable.empty()) out << "\nDid not load:\n";
  PrintLoadFailures(batch.unloadable, out);
  if (!batch.earlier_outputs.empty()) out << "\nEarlier outputs, not inputs:\n";
  for (const SkippedFile& file : batch.earlier_outputs) {
    out << "  " << Escaped(file.path) << ": " << Escaped(file.reason) << "\n";
  }
  if (!batch.repaired_originals.empty()) out << "\nCut short, not inputs:\n";
  for (const SkippedFile& file : batch.repaired_originals) {
    out << "  " << Escaped(file.path) << ": " << Escaped(file.reason) << "\n";
  }
  PrintPartialFiles(batch, out);
}

std::string GroupResultLine(size_t index, const BatchGroup& group) {
  std::string line = "Group " + std::to_string(index + 1) + " ";
  switch (group.state) {
    case GroupState::kMerged: {
      const std::string left_out =
          LeftOutText(group.channels_left_out.size(), group.dropped.value_or(DropCounts{}));
      // The byte size is added only when output_size is set. The left-out and damaged parts are
      // added only when they have text.
      return line + "merged: " + Escaped(group.output) + " (" +
             std::to_string(group.recordings.size()) + " recordings" +
             (group.output_size ? ", " + std::to_string(*group.output_size) + " bytes" : "") +
             (left_out.empty() ? "" : "; " + left_out) + ")" +
             DamagedText(DamagedInputs(group), "of them");
    }
    case GroupState::kFailed:
      return line + "FAILED: " + Escaped(group.reason);
    default:
      // Every other state prints its state name and the group's name.
      return line + GroupStateName(group.state) + ": " + Escaped(GroupName(group));
  }
}

std::string BatchSummaryLine(const Batch& batch, const BatchReportContext& context) {
  // std::map's operator[] starts each missing state at zero, so a state that no group has reads as
  // 0.
  std::map<GroupState, size_t> count;
  for (const BatchGroup& group : batch.groups) ++count[group.state];
  // A dry run opens with the planned count as "Would merge"; a real run opens with the merged
  // count as "Merged". Either way the total that follows counts all groups.
  std::string line = context.dry_run ? "Would merge " + std::to_string(count[GroupState::kPlanned])
                                     : "Merged " + std::to_string(count[GroupState::kMerged]);
  line += " of " + Counted(batch.groups.size(), "group");
  // The other states follow in this fixed order, each only when some group has it. kMerged and
  // kPlanned are not in the list, because the opening already counts one of them.
  for (const GroupState state :
       {GroupState::kAlreadyMerged, GroupState::kOutdated, GroupState::kFailedEarlier,
        GroupState::kBusy, GroupState::kSingle, GroupState::kRefused, GroupState::kFailed,
        GroupState::kNotStarted}) {
    if (count[state] != 0)
      line += ", " + std::to_string(count[state]) + " " + GroupStateName(state);
  }
  size_t damaged = 0;
  for (const BatchGroup& group : batch.groups) {
    const GroupState state = group.state;
    // Damaged inputs are summed only over groups that are merged, already merged or planned.
    // Damage in groups that failed, were refused or were skipped is left out of the sum.
    if (state == GroupState::kMerged || state == GroupState::kAlreadyMerged ||
        state == GroupState::kPlanned) {
      damaged += DamagedInputs(group);
    }
  }
  line += DamagedText(damaged, "of the inputs", context.dry_run);
  if (!batch.unloadable.empty()) {
    line += "; " + Counted(batch.unloadable.size(), "file") + " did not load";
  }
  // A stopped_by of 0 means that no signal stopped the batch, and the line then says nothing about
  // it.
  if (context.stopped_by != 0)
    line += "; stopped by " + platform::InterruptName(context.stopped_by);
  return line;
}

void PrintBatchJson(const Batch& batch, const BatchReportContext& context, std::ostream& out) {
  Json json = VersionedObject();
  json["dryRun"] = context.dry_run;
  json["maxGapSeconds"] = context.max_gap_seconds;
  json["timeZone"] = platform::LocalTimeZoneName();
  // stoppedBy is null when no signal stopped the batch; otherwise it holds the signal's name.
  json["stoppedBy"] =
      context.stopped_by == 0 ? Json(nullptr) : Json(platform::InterruptName(context.stopped_by));
  json["groups"] = Json::array();
  for (const BatchGroup& group : batch.groups) json["groups"].push_back(GroupJson(group));
  json["unloadable"] = Json::array();
  for (const LoadFailure& failure : batch.unloadable) {
    // Load failures reuse the skipped-file shape, with the error text as the reason.
    json["unloadable"].push_back(SkippedJson(failure.path, failure.error_text));
  }
  json["earlierOutputs"] = SkippedJson(batch.earlier_outputs);
  json["repairedOriginals"] = SkippedJson(batch.repaired_originals);
  out << JsonReportText(json);
}
