#include "cli/batch_report.h"

#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/load_failures.h"
#include "cli/terminal_text.h"
#include "platform/interrupts.h"
#include "platform/local_time.h"
#include "recording/time_stamp.h"

namespace {

using Json = nlohmann::ordered_json;

// The stop of the recording that stops last (with overlaps, not always the last to start).
KorTimeStamp LatestStop(const BatchGroup& group) {
  const ScannedRecording* latest = &group.recordings.front();
  for (const ScannedRecording& recording : group.recordings) {
    if (recording.stop_seconds > latest->stop_seconds) latest = &recording;
  }
  return latest->stop_time;
}

void PrintGroupRows(const Batch& batch, std::ostream& out) {
  out << "    #  Subject       Files  Start                Length  State           Output\n";
  for (size_t i = 0; i < batch.groups.size(); ++i) {
    const BatchGroup& group = batch.groups[i];
    out << std::setw(5) << i + 1 << "  " << std::left << std::setw(12) << Escaped(group.subject_id)
        << "  " << std::setw(5) << group.recordings.size() << "  "
        << FormatTimeStamp(group.recordings.front().start_time) << "  " << std::setw(6)
        << GroupLengthText(group) << "  " << std::setw(14) << GroupStateName(group.state) << "  "
        << std::right << (group.output.empty() ? "-" : Escaped(group.output)) << "\n";
  }
}

// Why a group is what it is, and what the plan found worth knowing.
void PrintReasonsAndChecks(const Batch& batch, std::ostream& out) {
  bool any = false;
  for (size_t i = 0; i < batch.groups.size(); ++i) {
    const BatchGroup& group = batch.groups[i];
    if (group.reason.empty() && group.checks.empty()) continue;
    if (!any) out << "\nReasons and checks:\n";
    any = true;
    out << std::setw(5) << i + 1 << "  " << GroupStateName(group.state);
    if (!group.reason.empty()) out << ": " << Escaped(group.reason);
    if (group.state == GroupState::kSingle)
      out << " (" << Escaped(group.recordings.front().path) << ")";
    out << "\n";
    for (const PlanCheck& check : group.checks) {
      out << "       " << check.kind << ": " << Escaped(check.message) << "\n";
    }
  }
}

std::string Counted(size_t count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

Json CountsJson(const std::optional<SegmentCounts>& counts) {
  if (!counts) return nullptr;
  return Json{{"events", counts->events}, {"epochs", counts->epochs}, {"aux", counts->aux}};
}

Json GroupJson(const BatchGroup& group) {
  Json json;
  json["subject"] = group.subject_id;
  json["files"] = group.Files();
  json["output"] = group.output.empty() ? Json(nullptr) : Json(group.output);
  json["state"] = GroupStateName(group.state);
  json["reason"] = group.reason.empty() ? Json(nullptr) : Json(group.reason);
  json["startTime"] = FormatTimeStamp(group.recordings.front().start_time);
  json["stopTime"] = FormatTimeStamp(LatestStop(group));
  json["durationSeconds"] =
      group.StartSeconds() < 0 ? Json(nullptr) : Json(group.StopSeconds() - group.StartSeconds());
  json["inputBytes"] = group.InputBytes();
  json["outputSize"] = group.output_size ? Json(*group.output_size) : Json(nullptr);
  json["finalCounts"] = CountsJson(group.final_counts);
  json["checks"] = Json::array();
  for (const PlanCheck& check : group.checks) {
    json["checks"].push_back(
        {{"kind", check.kind}, {"files", check.files}, {"message", check.message}});
  }
  return json;
}

}  // namespace

void PrintBatchTable(const Batch& batch, std::ostream& out) {
  size_t recordings = 0;
  for (const BatchGroup& group : batch.groups) recordings += group.recordings.size();
  out << "Found " << Counted(recordings, "recording") << " in "
      << Counted(batch.groups.size(), "group");
  if (!batch.unloadable.empty()) out << "; " << batch.unloadable.size() << " did not load";
  out << ".\n\n";
  if (!batch.groups.empty()) PrintGroupRows(batch, out);
  PrintReasonsAndChecks(batch, out);
  if (!batch.unloadable.empty()) out << "\nDid not load:\n";
  PrintLoadFailures(batch.unloadable, out);
  if (!batch.earlier_outputs.empty()) out << "\nEarlier outputs, not inputs:\n";
  for (const SkippedFile& file : batch.earlier_outputs) {
    out << "  " << Escaped(file.path) << ": " << Escaped(file.reason) << "\n";
  }
}

std::string GroupResultLine(size_t index, const BatchGroup& group) {
  std::string line = "Group " + std::to_string(index + 1) + " ";
  switch (group.state) {
    case GroupState::kMerged:
      return line + "merged: " + Escaped(group.output) + " (" +
             std::to_string(group.recordings.size()) + " recordings" +
             (group.output_size ? ", " + std::to_string(*group.output_size) + " bytes" : "") + ")";
    case GroupState::kFailed:
      return line + "FAILED: " + Escaped(group.reason);
    default:
      return line + GroupStateName(group.state) + ": " + Escaped(GroupName(group));
  }
}

std::string BatchSummaryLine(const Batch& batch, const BatchReportContext& context) {
  std::map<GroupState, size_t> count;
  for (const BatchGroup& group : batch.groups) ++count[group.state];
  std::string line = context.dry_run ? "Would merge " + std::to_string(count[GroupState::kPlanned])
                                     : "Merged " + std::to_string(count[GroupState::kMerged]);
  line += " of " + Counted(batch.groups.size(), "group");
  for (const GroupState state :
       {GroupState::kAlreadyMerged, GroupState::kSingle, GroupState::kRefused, GroupState::kFailed,
        GroupState::kNotStarted}) {
    if (count[state] != 0)
      line += ", " + std::to_string(count[state]) + " " + GroupStateName(state);
  }
  if (!batch.unloadable.empty()) {
    line += "; " + Counted(batch.unloadable.size(), "file") + " did not load";
  }
  if (context.stopped_by != 0)
    line += "; stopped by " + platform::InterruptName(context.stopped_by);
  return line;
}

void PrintBatchJson(const Batch& batch, const BatchReportContext& context, std::ostream& out) {
  Json json;
  json["dryRun"] = context.dry_run;
  json["maxGapSeconds"] = context.max_gap_seconds;
  json["timeZone"] = platform::LocalTimeZoneName();
  json["stoppedBy"] =
      context.stopped_by == 0 ? Json(nullptr) : Json(platform::InterruptName(context.stopped_by));
  json["groups"] = Json::array();
  for (const BatchGroup& group : batch.groups) json["groups"].push_back(GroupJson(group));
  json["unloadable"] = Json::array();
  for (const LoadFailure& failure : batch.unloadable) {
    json["unloadable"].push_back({{"path", failure.path}, {"reason", failure.error_text}});
  }
  json["earlierOutputs"] = Json::array();
  for (const SkippedFile& file : batch.earlier_outputs) {
    json["earlierOutputs"].push_back({{"path", file.path}, {"reason", file.reason}});
  }
  // Names and paths are bytes from files and the command line: invalid UTF-8 becomes U+FFFD.
  out << json.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}
