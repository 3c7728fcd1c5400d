// The JSON form of `check` (PrintCheckJson).
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/check_output.h"
#include "cli/json_report.h"
#include "recording/time_stamp.h"

namespace {

using Json = nlohmann::ordered_json;

const char* VerdictKey(const CheckReport& report) {
  // An unreadable file is reported as such before its damage flag is looked at.
  if (!report.readable) return "unreadable";
  return report.damaged ? "damaged" : "ok";
}

Json FindingJson(const CheckFinding& finding) {
  // Any severity other than kDamage is written as "remark".
  return {{"severity", finding.severity == Severity::kDamage ? "damage" : "remark"},
          {"rule", finding.rule},
          {"offset", finding.offset},
          {"message", finding.message}};
}

Json SegmentJson(const CheckSegment& segment) {
  Json json;
  // The start fields are all null when the segment has no start packet. The stop fields and the
  // three counts are all null when it has no summary packet. Each group of keys is therefore
  // either filled in together or null together.
  const bool start = segment.has_start;
  const bool stop = segment.has_summary;
  json["startOffset"] = start ? Json(segment.start_offset) : Json(nullptr);
  json["startTime"] = start ? Json(FormatTimeStamp(segment.start_time)) : Json(nullptr);
  json["startTick"] = start ? Json(segment.start_tick) : Json(nullptr);
  json["stopOffset"] = stop ? Json(segment.summary_offset) : Json(nullptr);
  json["stopTime"] = stop ? Json(FormatTimeStamp(segment.stop_time)) : Json(nullptr);
  json["stopTick"] = stop ? Json(segment.stop_tick) : Json(nullptr);
  json["epochs"] = stop ? Json(segment.epochs) : Json(nullptr);
  json["events"] = stop ? Json(segment.events) : Json(nullptr);
  json["aux"] = stop ? Json(segment.aux) : Json(nullptr);
  return json;
}

// The repair that `check` offers for a file cut short.
Json RepairableJson(const RepairHint& hint) {
  Json json;
  // The command holds the paths as they are, so it keeps its bytes as a name does.
  PutName(json, "command", RepairCommand(hint));
  PutName(json, "output", hint.output);
  json["keptBytes"] = hint.kept_bytes;
  json["fileSize"] = hint.file_size;
  return json;
}

Json ReportJson(const CheckedFile& file) {
  const CheckReport& report = file.report;
  Json json = VersionedObject();
  PutName(json, "path", file.path);
  json["verdict"] = VerdictKey(report);
  // An unreadable file's object holds only path, verdict and error; it returns before any field
  // that needs a file read to its end.
  if (!report.readable) {
    json["error"] = report.read_error;
    return json;
  }
  json["fileSize"] = report.file_size;
  json["firstDamage"] = report.first_damage ? FindingJson(*report.first_damage) : Json(nullptr);
  json["damageCount"] = report.Count(Severity::kDamage);
  json["remarkCount"] = report.Count(Severity::kRemark);
  json["segmentCount"] = report.segment_count;
  json["segments"] = Json::array();
  for (const CheckSegment& segment : report.segments)
    json["segments"].push_back(SegmentJson(segment));
  json["packets"] = Json::object();
  // Every packet kind gets a key, including kinds with zero packets, whereas the text form leaves
  // those out.
  for (size_t kind = 0; kind < kPacketKindCount; ++kind) {
    json["packets"][PacketKindKey(static_cast<PacketKind>(kind))] = report.packets[kind];
  }
  json["ruleCounts"] = Json::object();
  for (const RuleCount& rule : report.rule_counts) json["ruleCounts"][rule.rule] = rule.count;
  json["findings"] = Json::array();
  for (const CheckFinding& finding : report.findings)
    json["findings"].push_back(FindingJson(finding));
  // repairable is set by RunCheck only for damaged files whose damage is no more than a missing
  // end, so it is null for every other file.
  json["repairable"] = file.repairable ? RepairableJson(*file.repairable) : Json(nullptr);
  return json;
}

}  // namespace

void PrintCheckJson(const std::vector<CheckedFile>& files, std::ostream& out) {
  Json array = Json::array();
  // The array keeps the order of files, which RunCheck builds in command-line order.
  for (const CheckedFile& file : files) array.push_back(ReportJson(file));
  out << JsonReportText(array);
}
