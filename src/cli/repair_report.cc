/*
 * Describes a RepairOutcome for the repair command, as text or as one JSON object. The text starts
 * with a verdict line. Only a repairable plan adds the salvage point, what is kept, the segment
 * the repair closes with its counts, and what became of the output. The JSON always has the same
 * keys. It writes null where the outcome has no value: before a read, for a plan that is not
 * repairable, or where a text is empty.
 */
#include "cli/repair_report.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/terminal_text.h"
#include "recording/time_stamp.h"

namespace {

using Json = nlohmann::ordered_json;

const char* VerdictKey(RepairVerdict verdict) {
  switch (verdict) {
    case RepairVerdict::kNothingToRepair:
      return "nothing-to-repair";
    case RepairVerdict::kRepairable:
      return "repairable";
    case RepairVerdict::kCannotRepair:
      return "cannot-repair";
    case RepairVerdict::kDamageInMiddle:
      return "damage-in-middle";
    case RepairVerdict::kUnreadable:
      return "unreadable";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

std::string VerdictLine(const RepairOutcome& outcome) {
  const RepairPlan& plan = outcome.result.plan;
  const std::string path = Escaped(outcome.path);
  switch (plan.verdict) {
    case RepairVerdict::kNothingToRepair:
      return path + ": nothing to repair: no damage found; nothing written";
    case RepairVerdict::kRepairable:
      return path + ": cut short: " + Escaped(plan.reason);
    case RepairVerdict::kCannotRepair:
      return path + ": cannot be repaired: " + Escaped(plan.reason);
    case RepairVerdict::kDamageInMiddle:
      return path + ": not repaired: damaged at offset " + std::to_string(plan.damage_offset) +
             ", before its end: " + Escaped(plan.reason) +
             "\nThis is not a file cut short: " + "'kormerge-cli check' lists its damage.";
    case RepairVerdict::kUnreadable:
      return path + ": cannot be read: " + Escaped(plan.reason);
  }
  return path;
}

std::string SegmentText(const ClosedSegment& closed, uint64_t number) {
  // The caller gives number as the segment's 1-based place in the file.
  return "segment " + std::to_string(number) + ", start " + FormatTimeStamp(closed.start_time) +
         " (tick " + std::to_string(closed.start_tick) + ", offset " +
         std::to_string(closed.start_offset) + "), stop " + FormatTimeStamp(closed.stop_time) +
         " (tick " + std::to_string(closed.stop_tick) + "), " +
         std::to_string(closed.duration_seconds) + " s";
}

// "tick, stop time and counts".
std::string KeptFieldsText(const ClosedSegment& closed) {
  // Called only when at least one of the two flags holds, so the fallback covers the tick and stop
  // time alone.
  if (closed.tick_and_stop_kept && closed.counts_kept) return "tick, stop time and counts";
  return closed.counts_kept ? "counts" : "tick and stop time";
}

void PrintKept(const RepairOutcome& outcome, std::ostream& out) {
  const RepairPlan& plan = outcome.result.plan;
  out << "Salvage point:\toffset " << plan.salvage_point;
  // With unlinkable_segment nonzero, the cut comes before that segment. Otherwise it comes at the
  // end of the last whole packet, which is a summary packet when no segment needs closing.
  if (plan.unlinkable_segment != 0) {
    out << ", before the segment that starts past 4 GiB, at offset " << plan.unlinkable_segment;
  } else {
    out << ", the end of the last whole packet" << (plan.closed ? "" : " (a summary packet)");
  }
  out << '\n';
  out << "Kept:\t" << plan.salvage_point << " of " << plan.file_size << " bytes ("
      << plan.CutBytes() << " cut)\n";
  out << "Segments kept whole:\t" << plan.whole_segments << '\n';
  if (!plan.closed) {
    out << "Closed by the repair:\tnone: the kept part ends with its own summary packet\n";
    return;
  }
  const ClosedSegment& closed = *plan.closed;
  // The closed segment follows the whole ones: with 3 segments kept whole, it is segment 4.
  out << "Closed by the repair:\t" << SegmentText(closed, plan.whole_segments + 1) << '\n';
  if (closed.tick_and_stop_kept || closed.counts_kept) {
    // A summary of the full KorSummary::kSize bytes was kept whole yet failed its signature; any
    // shorter length is where the file cut it off.
    out << "From its own summary packet:\t" << KeptFieldsText(closed) << " (at offset "
        << closed.summary_offset << ", "
        << (closed.summary_length == KorSummary::kSize
                ? std::string("whole, but its signature is wrong")
                : "cut after " + std::to_string(closed.summary_length) + " of its 64 bytes")
        << ")\n";
  }
  // The counts are read from the segment's own summary packet; otherwise the added summary holds
  // zeros.
  if (closed.counts_kept) {
    const KorSummary& summary = plan.closing_summary;
    out << "Counts:\t" << summary.epochCount() << " epochs, " << summary.eventCount() << " events, "
        << summary.auxCount() << " aux, as the segment's own summary packet holds "
        << "them\n";
    return;
  }
  out << "Counts:\t0 epochs, 0 events, 0 aux in the summary packet added: the recorder's counts "
         "for that segment were lost with the end of the file\n";
}

void PrintOutput(const RepairOutcome& outcome, std::ostream& out) {
  const RepairResult& result = outcome.result;
  const std::string output = Escaped(outcome.output);
  const std::string size = std::to_string(result.plan.OutputSize()) + " bytes";
  // There are four cases: a dry run without error, a dry run whose output would fail, a written
  // repair, and a real run that wrote nothing. The last prints no line here; RunRepair tells it on
  // err.
  if (outcome.dry_run && result.error.empty()) {
    out << "Would write:\t" << output << ", " << size << " (--dry-run: nothing written)\n";
  } else if (outcome.dry_run) {
    out << "Would fail:\t" << output << ": " << Escaped(result.error) << '\n';
  } else if (result.written) {
    out << "Repaired:\t" << output << ", " << size << ", checked and on disk\n";
  }
}

Json ClosedJson(const ClosedSegment& closed) {
  Json kept = Json::array();
  // keptFromSummary names the fields taken from the segment's summary: both flags give ["tick",
  // "stopTime", "counts"], neither gives an empty array.
  if (closed.tick_and_stop_kept) kept.insert(kept.end(), {"tick", "stopTime"});
  if (closed.counts_kept) kept.push_back("counts");
  return {{"startOffset", closed.start_offset},
          {"startTime", FormatTimeStamp(closed.start_time)},
          {"startTick", closed.start_tick},
          {"stopTime", FormatTimeStamp(closed.stop_time)},
          {"stopTick", closed.stop_tick},
          {"durationSeconds", closed.duration_seconds},
          {"keptFromSummary", kept}};
}

}  // namespace

void PrintRepairText(const RepairOutcome& outcome, std::ostream& out) {
  out << VerdictLine(outcome) << '\n';
  // Files that are not repairable get the verdict line alone.
  if (!outcome.result.plan.Repairable()) return;
  PrintKept(outcome, out);
  PrintOutput(outcome, out);
}

void PrintRepairJson(const RepairOutcome& outcome, std::ostream& out) {
  const RepairResult& result = outcome.result;
  const RepairPlan& plan = result.plan;
  // repairable needs a read plan, since an outcome refused before reading keeps a default plan.
  const bool repairable = outcome.read && plan.Repairable();
  // refused covers a read file that is neither repairable nor free of damage: cannot-repair,
  // damage-in-middle and unreadable.
  const bool refused =
      outcome.read && !repairable && plan.verdict != RepairVerdict::kNothingToRepair;
  Json json;
  json["path"] = outcome.path;
  json["verdict"] = outcome.read ? Json(VerdictKey(plan.verdict)) : Json(nullptr);
  json["reason"] = plan.reason.empty() ? Json(nullptr) : Json(plan.reason);
  // damageOffset is set only for repairable and refused files; it is null when nothing needed
  // repair or nothing was read.
  json["damageOffset"] = repairable || refused ? Json(plan.damage_offset) : Json(nullptr);
  json["fileSize"] = outcome.read ? Json(plan.file_size) : Json(nullptr);
  json["salvagePoint"] = repairable ? Json(plan.salvage_point) : Json(nullptr);
  // keptBytes repeats the salvage point, since everything before it is kept.
  json["keptBytes"] = repairable ? Json(plan.salvage_point) : Json(nullptr);
  json["cutBytes"] = repairable ? Json(plan.CutBytes()) : Json(nullptr);
  json["segmentsKeptWhole"] = repairable ? Json(plan.whole_segments) : Json(nullptr);
  json["closedSegment"] = plan.closed ? ClosedJson(*plan.closed) : Json(nullptr);
  json["countsKnown"] =
      outcome.read ? Json(!plan.closed || plan.closed->counts_kept) : Json(nullptr);
  json["output"] = outcome.output;
  json["outputSize"] = repairable ? Json(plan.OutputSize()) : Json(nullptr);
  json["dryRun"] = outcome.dry_run;
  json["written"] = result.written;
  json["error"] = result.error.empty() ? Json(nullptr) : Json(result.error);
  json["keptAt"] = result.kept_at.empty() ? Json(nullptr) : Json(result.kept_at);
  // Paths and texts are bytes from files and the command line: invalid UTF-8 becomes U+FFFD.
  out << json.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}
