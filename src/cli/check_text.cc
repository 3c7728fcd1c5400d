// The text form of `check` (PrintCheckText).
#include <ostream>
#include <string_view>

#include "cli/check_output.h"
#include "cli/terminal_text.h"
#include "recording/time_stamp.h"

namespace {

// Every text from a file or the command line is printed Escaped, so that a control character
// in it cannot move the cursor or fake a line.
std::string Verdict(const CheckedFile& file) {
  const CheckReport& report = file.report;
  const std::string path = Escaped(file.path);
  // Unreadable files stop here, and damaged ones show the message of their first damage.
  if (!report.readable) return path + ": cannot be read";
  // A damaged report is expected to have first_damage set, because its message is read here
  // without a check.
  if (report.damaged) return path + ": DAMAGED: " + Escaped(report.first_damage->message);
  const uint64_t remarks = report.Count(Severity::kRemark);
  if (remarks == 0) return path + ": no damage";
  // Example: 1 remark prints "path: no damage, 1 remark", and 3 print "path: no damage, 3
  // remarks".
  return path + ": no damage, " + std::to_string(remarks) + (remarks == 1 ? " remark" : " remarks");
}

void PrintSegment(size_t number, const CheckSegment& segment, std::ostream& out) {
  // Segments are numbered from 1, and the start part, the stop part and the counts are separated
  // by tabs.
  out << "  " << number << '\t';
  if (segment.has_start) {
    out << "start " << FormatTimeStamp(segment.start_time) << ", tick " << segment.start_tick
        << ", offset " << segment.start_offset;
  } else {
    out << "(no start packet)";
  }
  out << '\t';
  if (segment.has_summary) {
    out << "stop " << FormatTimeStamp(segment.stop_time) << ", tick " << segment.stop_tick
        << ", offset " << segment.summary_offset << '\t' << segment.epochs << " epochs, "
        << segment.events << " events, " << segment.aux << " aux";
  } else {
    out << "(no summary packet)";
  }
  out << '\n';
}

void PrintSegments(const CheckReport& report, std::ostream& out) {
  out << "Segments:\t" << report.segment_count << '\n';
  for (size_t i = 0; i < report.segments.size(); ++i) PrintSegment(i + 1, report.segments[i], out);
  // segment_count may be larger than the segments listed, and the remainder is given as a count.
  // Example: 12 segments with 10 listed prints "... and 2 more".
  if (report.segment_count > report.segments.size()) {
    out << "  ... and " << report.segment_count - report.segments.size() << " more\n";
  }
}

void PrintPackets(const CheckReport& report, std::ostream& out) {
  out << "Packets:\t";
  bool first = true;
  for (size_t kind = 0; kind < kPacketKindCount; ++kind) {
    // Kinds with no packets are skipped, and "none" is printed when every kind is zero.
    if (report.packets[kind] == 0) continue;
    out << (first ? "" : ", ") << report.packets[kind] << ' '
        << PacketKindName(static_cast<PacketKind>(kind));
    first = false;
  }
  out << (first ? "none\n" : "\n");
}

// The findings of one severity, then how many more of each rule there were.
void PrintFindings(const CheckReport& report, Severity severity, std::ostream& out) {
  out << (severity == Severity::kDamage ? "Damage:\t" : "Remarks:\t") << report.Count(severity)
      << '\n';
  for (const CheckFinding& finding : report.findings) {
    if (finding.severity == severity) {
      out << "  " << finding.rule << '\t' << Escaped(finding.message) << '\n';
    }
  }
  for (const RuleCount& rule : report.rule_counts) {
    if (rule.severity != severity) continue;
    uint64_t shown = 0;
    // Counts how many findings of this rule were shown above; each comparison adds 0 or 1.
    for (const CheckFinding& finding : report.findings) shown += finding.rule == rule.rule;
    // Example: a rule counted 50 times with 20 findings listed prints "... and 30 more".
    if (rule.count > shown) {
      out << "  " << rule.rule << "\t... and " << rule.count - shown << " more\n";
    }
  }
}

}  // namespace

void PrintCheckText(const std::vector<CheckedFile>& files, std::ostream& out) {
  bool first = true;
  for (const CheckedFile& file : files) {
    // A blank line separates files, and none comes before the first.
    if (!first) out << '\n';
    first = false;
    out << Verdict(file) << '\n';
    // An unreadable file gets its verdict line and nothing more.
    if (!file.report.readable) continue;
    out << "File size:\t" << file.report.file_size << " bytes\n";
    PrintSegments(file.report, out);
    PrintPackets(file.report, out);
    PrintFindings(file.report, Severity::kDamage, out);
    PrintFindings(file.report, Severity::kRemark, out);
    if (file.repairable) out << Escaped(RepairHintLine(*file.repairable)) << '\n';
  }
}
