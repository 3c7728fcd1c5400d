/*
 * Renders a MergePlan for the plan command in two forms: a text report and one JSON object. The
 * text side prints its sections in a fixed order to the same stream: file table, time zone,
 * warnings, drops, channels, checks, output and counts, result. ColumnWidths sizes the table's
 * columns once from all files before any row is printed, so headings and rows share widths. The
 * JSON side builds an ordered object, so keys come out in the order they are set. It writes null
 * where a value is absent, such as the times of a file that did not load.
 */
#include "cli/plan_report.h"

#include <algorithm>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "cli/json_report.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "recording/time_stamp.h"

namespace {

using Json = nlohmann::ordered_json;

// Only positive values get a plus sign: 5 gives "+5 s", 0 gives "0 s", and -3 keeps its own minus
// as "-3 s".
std::string SignedSeconds(int64_t seconds) {
  return (seconds > 0 ? "+" : "") + std::to_string(seconds) + " s";
}

std::string Shifts(const std::vector<uint32_t>& shifts) {
  std::string text;
  // A comma goes before every shift but the first, so {2, 5} gives "2,5"; with no shifts the cell
  // shows "-" rather than staying blank.
  for (uint32_t shift : shifts) text += (text.empty() ? "" : ",") + std::to_string(shift);
  return text.empty() ? "-" : text;
}

std::string GapText(const PlannedFile& file) {
  // A missing gap prints "-" in the table, where the JSON writes null.
  return file.gap_seconds ? SignedSeconds(*file.gap_seconds) : std::string("-");
}

// The columns after the times, each at least as wide as its heading needs, and wider where a
// value is: two spaces always part one value from the next.
struct ColumnWidths {
  // Starting widths for the four columns; the constructor only ever widens them.
  int gap = 11;
  int segments = 10;
  int shifts = 13;
  int subject = 12;

  explicit ColumnWidths(const std::vector<PlannedFile>& files) {
    for (const PlannedFile& file : files) {
      Widen(gap, GapText(file));
      Widen(segments, std::to_string(file.segments));
      Widen(shifts, Shifts(file.tick_shifts));
      Widen(subject, Escaped(file.subject_id));
    }
  }
  static void Widen(int& width, const std::string& value) {
    constexpr size_t kSpace = 2;
    // Each value reserves two spaces after it. A gap text "+3600 s" of 7 characters needs 9, so
    // the default 11 stands; a subject of 14 characters widens its column to 16.
    width = std::max(width, static_cast<int>(value.size() + kSpace));
  }
};

void PrintFiles(const MergePlan& plan, std::ostream& out) {
  const ColumnWidths widths(plan.files);
  // Only the gap, segment, shift and subject headings are padded to the computed widths; the file
  // path comes last and unpadded.
  out << "  #  Start                Stop                 " << std::left << std::setw(widths.gap)
      << "Gap" << std::setw(widths.segments) << "Segments" << std::setw(widths.shifts)
      << "Tick shifts" << std::setw(widths.subject) << "Subject" << std::right << "File\n";
  for (size_t i = 0; i < plan.files.size(); ++i) {
    const PlannedFile& file = plan.files[i];
    out << std::setw(3) << i + 1 << "  ";
    if (file.loaded) {
      out << FormatTimeStamp(file.start_time) << "  " << FormatTimeStamp(file.stop_time) << "  ";
    } else {
      // A file that did not load has no times, so one padded placeholder takes the place of both.
      out << std::left << std::setw(42) << "(not loaded)" << std::right;
    }
    // std::left holds for every padded cell that follows, and std::right is restored before the
    // path so that later output is not left-justified.
    out << std::left << std::setw(widths.gap) << GapText(file) << std::setw(widths.segments)
        << file.segments << std::setw(widths.shifts) << Shifts(file.tick_shifts)
        << std::setw(widths.subject) << Escaped(file.subject_id) << std::right << Escaped(file.path)
        << "\n";
  }
}

void PrintWarnings(const MergePlan& plan, std::ostream& out) {
  bool any = false;
  for (const PlannedFile& file : plan.files) {
    for (const std::string& warning : file.warnings) {
      // The heading is printed once, before the first warning of any file; with no warnings at all
      // the section is left out.
      if (!any) out << "\nThe merge will print:\n";
      any = true;
      out << "  " << PrintedWarning(file.path, warning) << "\n";
    }
  }
}

// "3 tag-9 (96 bytes)".
std::string DropText(const PlannedDrop& drop) {
  return std::to_string(drop.packets) + " " + DropRuleOf(drop.kind).id + " (" +
         std::to_string(drop.bytes) + " bytes)";
}

void PrintDrops(const MergePlan& plan, std::ostream& out) {
  bool any = false;
  for (const PlannedFile& file : plan.files) {
    // Files with nothing dropped get no line, and when no file has drops the whole section is left
    // out.
    if (file.dropped.empty()) continue;
    if (!any) out << "\nPackets the merge will drop (with or without a line above):\n";
    any = true;
    out << "  " << Escaped(file.path) << ":";
    for (size_t i = 0; i < file.dropped.size(); ++i) {
      // The drops of one file share its line: a space before the first, commas between the rest.
      out << (i ? ", " : " ") << DropText(file.dropped[i]);
    }
    out << "\n";
  }
}

void PrintChannels(const MergePlan& plan, std::ostream& out) {
  out << "\nChannels:\n";
  for (const PlannedChannel& channel : plan.channels) {
    out << "  " << std::left << std::setw(10) << Escaped(channel.name) << std::right
        << (channel.merged ? "merged" : "not merged: " + Escaped(channel.reason)) << "\n";
  }
}

void PrintChecks(const MergePlan& plan, std::ostream& out) {
  // An empty check list still prints the heading, with "nothing to report" on the same line.
  out << "\nChecks:" << (plan.checks.empty() ? " nothing to report\n" : "\n");
  for (const PlanCheck& check : plan.checks) {
    out << "  " << check.kind << ": " << Escaped(check.message) << "\n";
  }
}

Json CountsJson(uint64_t events, uint64_t epochs, uint64_t aux) {
  return Json{{"events", events}, {"epochs", epochs}, {"aux", aux}};
}

Json FileJson(const PlannedFile& file) {
  Json json;
  PutName(json, "path", file.path);
  json["loaded"] = file.loaded;
  // For a file that did not load, the subject and times are null, while size, segments, gap,
  // shifts, warnings and drops are still written.
  json["subjectId"] = file.loaded ? Json(file.subject_id) : Json(nullptr);
  json["startTime"] = file.loaded ? Json(FormatTimeStamp(file.start_time)) : Json(nullptr);
  json["stopTime"] = file.loaded ? Json(FormatTimeStamp(file.stop_time)) : Json(nullptr);
  json["startSeconds"] = file.loaded ? Json(file.start_seconds) : Json(nullptr);
  json["size"] = file.size;
  json["segments"] = file.segments;
  json["gapSeconds"] = file.gap_seconds ? Json(*file.gap_seconds) : Json(nullptr);
  json["tickShifts"] = file.tick_shifts;
  json["warnings"] = file.warnings;
  // Set to an empty array first, so a file without drops still has the key.
  json["dropped"] = Json::array();
  for (const PlannedDrop& drop : file.dropped) {
    json["dropped"].push_back(
        {{"kind", DropRuleOf(drop.kind).id}, {"packets", drop.packets}, {"bytes", drop.bytes}});
  }
  return json;
}

}  // namespace

Json PlanCheckJson(const PlanCheck& check) {
  Json json{{"kind", check.kind}};
  PutNames(json, "files", check.files);
  json["message"] = check.message;
  return json;
}

void PrintPlanText(const MergePlan& plan, std::ostream& out) {
  out << "Plan: merge " << plan.files.size() << " recordings into " << Escaped(plan.output)
      << "\n\n";
  PrintFiles(plan, out);
  out << "\nTimes are local times of " << Escaped(plan.time_zone) << ".\n";
  PrintWarnings(plan, out);
  PrintDrops(plan, out);
  PrintChannels(plan, out);
  PrintChecks(plan, out);
  out << "\nOutput: " << Escaped(plan.output) << ", " << plan.output_size << " bytes\n";
  out << "Final summary: " << plan.final_counts.events << " events, " << plan.final_counts.epochs
      << " epochs, " << plan.final_counts.aux
      << " aux; all segments of all inputs: " << plan.total_counts.events << " events, "
      << plan.total_counts.epochs << " epochs, " << plan.total_counts.aux << " aux\n";
  if (plan.would_succeed) {
    out << "Result: the merge would succeed.\n";
  } else {
    // A failing plan is told in two ways: refused means the merge would not start at all,
    // otherwise it would start and then fail. Both print the plan's error.
    out << "Result: the merge would " << (plan.refused ? "not start: " : "fail: ")
        << Escaped(plan.error) << "\n";
  }
}

void PrintPlanJson(const MergePlan& plan, std::ostream& out) {
  // The plan's keys are added after whatever VersionedObject starts with, and the ordered object
  // keeps that order.
  Json json = VersionedObject();
  PutName(json, "output", plan.output);
  json["outputSize"] = plan.output_size;
  json["wouldSucceed"] = plan.would_succeed;
  json["refused"] = plan.refused;
  // An empty error means none and is written as null, not as an empty string.
  json["error"] = plan.error.empty() ? Json(nullptr) : Json(plan.error);
  json["timeZone"] = plan.time_zone;
  json["files"] = Json::array();
  for (const PlannedFile& file : plan.files) json["files"].push_back(FileJson(file));
  json["channels"] = Json::array();
  for (const PlannedChannel& channel : plan.channels) {
    // The reason is null for merged channels, so a reader tests "merged" rather than an empty
    // reason.
    json["channels"].push_back({{"name", channel.name},
                                {"merged", channel.merged},
                                {"reason", channel.merged ? Json(nullptr) : Json(channel.reason)}});
  }
  json["finalCounts"] =
      CountsJson(plan.final_counts.events, plan.final_counts.epochs, plan.final_counts.aux);
  json["totalCounts"] =
      CountsJson(plan.total_counts.events, plan.total_counts.epochs, plan.total_counts.aux);
  json["checks"] = Json::array();
  for (const PlanCheck& check : plan.checks) json["checks"].push_back(PlanCheckJson(check));
  out << JsonReportText(json);
}
