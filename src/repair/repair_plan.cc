#include "repair/repair_plan.h"

#include <algorithm>
#include <memory>

#include "check/check_rules.h"
#include "merge/merge_messages.h"
#include "merge/stop_request.h"
#include "platform/file_error.h"
#include "platform/page_aligned_buffer.h"
#include "repair/closing_summary.h"
#include "repair/salvage_scan.h"

namespace {

using std::to_string;

constexpr size_t kBufferSize = size_t{1} << 20;
constexpr uint64_t kLinkLimit = uint64_t{1} << 32;

bool Is(const CheckFinding& finding, CheckRule rule) {
  return finding.rule == RuleId(rule);
}

// Damage to the file header or the channel headers: there is no recording to keep.
bool IsAboutTheHeaders(const CheckFinding& finding) {
  for (const CheckRule rule :
       {CheckRule::kFileHeaderIncomplete, CheckRule::kMagic, CheckRule::kByteOrder,
        CheckRule::kHeaderTag, CheckRule::kFileVersion, CheckRule::kTooManyChannels,
        CheckRule::kChannelHeaderIncomplete, CheckRule::kChannelHeaderUnrecognized,
        CheckRule::kChannelIndexMissing, CheckRule::kChannelIndexIllegal}) {
    if (Is(finding, rule)) return true;
  }
  return false;
}

// Where the packets stop being readable: a packet cut off, one of impossible size (zeros), the
// trailer of a failed merge.
bool EndsTheStream(const CheckFinding& finding) {
  return Is(finding, CheckRule::kTruncated) || Is(finding, CheckRule::kPacketSize) ||
         Is(finding, CheckRule::kFailedMerge);
}

// What a file cut short breaks, whatever was cut: the rules on its end.
bool IsAboutTheEnd(const CheckFinding& finding) {
  return EndsTheStream(finding) || Is(finding, CheckRule::kLastPacket) ||
         Is(finding, CheckRule::kSummaryAtEnd);
}

// The file read once: the checker's report, what the scan found, and where its last byte that is
// not zero lies.
struct FileRead {
  CheckReport report;
  std::optional<SalvagePoint> point;
  std::optional<SalvagePoint> linkable_point;
  uint64_t nonzero_end = 0;
  platform::FileIdentity identity{};
};

// A read ended by a stop request, before the end of the file.
struct ReadStopped {
  StopReason reason;
};

FileRead ReadWhole(const std::string& path, platform::FileSystem& file_system,
                   const StopRequest* stop) {
  RecordingChecker checker;
  SalvageScan scan;
  checker.Listen(&scan);
  FileRead read;
  uint64_t offset = 0;
  const std::unique_ptr<platform::InputFile> file = file_system.OpenInput(path);
  platform::PageAlignedBuffer buffer(kBufferSize);
  while (const size_t count = file->Read(buffer.data(), buffer.size())) {
    if (stop != nullptr && stop->Requested()) throw ReadStopped{stop->Reason()};
    checker.Feed(buffer.data(), count);
    // Usually the last byte of a piece; a run of zeros is looked through once.
    for (size_t i = count; i > 0; --i) {
      if (buffer.data()[i - 1] != 0) {
        read.nonzero_end = offset + i;
        break;
      }
    }
    offset += count;
  }
  read.identity = file->Identity();
  file->Close();
  read.report = checker.Finish();
  read.point = scan.Point();
  read.linkable_point = scan.LinkablePoint();
  return read;
}

const CheckFinding* FirstDamage(const CheckReport& report, bool (*matches)(const CheckFinding&)) {
  const CheckFinding* first = nullptr;
  for (const CheckFinding& finding : report.findings) {
    if (finding.severity != Severity::kDamage || !matches(finding)) continue;
    if (first == nullptr || finding.offset < first->offset) first = &finding;
  }
  return first;
}

// The finding that tells how the readable part ends.
const CheckFinding* EndOfStream(const CheckReport& report) {
  if (const CheckFinding* end = FirstDamage(report, &EndsTheStream)) return end;
  if (const CheckFinding* end = FirstDamage(report, [](const CheckFinding& finding) {
        return Is(finding, CheckRule::kLastPacket);
      })) {
    return end;
  }
  return FirstDamage(report, &IsAboutTheEnd);
}

void Refuse(RepairPlan& plan, RepairVerdict verdict, uint64_t offset, std::string reason) {
  plan.verdict = verdict;
  plan.damage_offset = offset;
  plan.reason = std::move(reason);
}

// Whether what is left of the summary packet that the repair replaces is the recorder's: the
// checker finds nothing wrong with it but that it cannot end the file (its links included).
bool Trusted(const SummaryRemains& remains, const CheckReport& report) {
  if (remains.offset + remains.length != report.file_size) return false;
  return std::none_of(report.findings.begin(), report.findings.end(), [&](const auto& finding) {
    return finding.severity == Severity::kDamage && finding.offset == remains.offset &&
           !IsAboutTheEnd(finding);
  });
}

void Keep(const SalvagePoint& point, const CheckReport& report, uint64_t end_offset,
          RepairPlan& plan) {
  plan.verdict = RepairVerdict::kRepairable;
  plan.damage_offset = end_offset;
  plan.salvage_point = point.end;
  plan.whole_segments = point.whole_segments;
  if (!point.open) return;
  const OpenSegment& open = *point.open;
  const bool trusted = point.remains && Trusted(*point.remains, report);
  const Closing closing = CloseSegment(open, trusted ? point.remains : std::nullopt);
  plan.closing_summary = closing.summary;
  plan.closed = ClosedSegment{.start_offset = open.start_offset,
                              .start_time = open.start_time,
                              .start_tick = open.start_tick,
                              .stop_time = closing.summary.stopTime(),
                              .stop_tick = closing.summary.tick(),
                              .duration_seconds = closing.duration_seconds,
                              .tick_and_stop_kept = closing.tick_and_stop_kept,
                              .counts_kept = closing.counts_kept,
                              .summary_offset = trusted ? point.remains->offset : 0,
                              .summary_length = trusted ? point.remains->length : 0};
}

void Decide(const FileRead& read, RepairPlan& plan) {
  const CheckReport& report = read.report;
  if (!report.damaged) {
    plan.verdict = RepairVerdict::kNothingToRepair;
    return;
  }
  if (const CheckFinding* headers = FirstDamage(report, &IsAboutTheHeaders)) {
    return Refuse(plan, RepairVerdict::kCannotRepair, headers->offset, headers->message);
  }
  const CheckFinding* end = EndOfStream(report);
  const uint64_t end_offset = end != nullptr ? end->offset : report.file_size;
  if (!read.point) {
    return Refuse(plan, RepairVerdict::kCannotRepair, end_offset,
                  "no start packet lies before the readable packets end, at offset " +
                      to_string(end_offset) + ": there is no segment to keep");
  }
  const SalvagePoint& point = *read.point;
  const CheckFinding* middle =
      FirstDamage(report, [](const CheckFinding& finding) { return !IsAboutTheEnd(finding); });
  if (middle != nullptr && middle->offset < point.end) {
    return Refuse(plan, RepairVerdict::kDamageInMiddle, middle->offset, middle->message);
  }
  // Zeros after the last packet are space the file system reserved, perhaps after a packet
  // prefix that was being written; anything else is damage.
  if (end != nullptr && Is(*end, CheckRule::kPacketSize) &&
      read.nonzero_end > end->offset + kPacketPrefixSize) {
    return Refuse(plan, RepairVerdict::kDamageInMiddle, end->offset,
                  end->message +
                      ", and what follows it is not zeros: the file is damaged there, "
                      "not cut short");
  }
  plan.reason = end != nullptr ? end->message : report.first_damage->message;
  if (point.open && point.open->start_offset >= kLinkLimit) {
    // Offsets stop at 4 GiB for the links, not for the file: what lies before that segment is kept.
    const SalvagePoint* before = read.linkable_point ? &*read.linkable_point : nullptr;
    if (before == nullptr) {
      return Refuse(plan, RepairVerdict::kCannotRepair, point.open->start_offset,
                    "the open segment starts at offset " + to_string(point.open->start_offset) +
                        ": a summary packet cannot link to it (segment offsets stop at 4 GiB), "
                        "and no segment before it can end the file");
    }
    plan.unlinkable_segment = point.open->start_offset;
    plan.reason += "; the segment that starts at offset " + to_string(plan.unlinkable_segment) +
                   " is cut with it: a summary packet cannot link to it (segment offsets stop "
                   "at 4 GiB)";
    return Keep(*before, report, end_offset, plan);
  }
  Keep(point, report, end_offset, plan);
}

}  // namespace

RepairPlan PlanRepair(const std::string& path, platform::FileSystem& file_system,
                      const StopRequest* stop) {
  RepairPlan plan;
  FileRead read;
  try {
    read = ReadWhole(path, file_system, stop);
  } catch (const platform::FileError& error) {
    plan.verdict = RepairVerdict::kUnreadable;
    plan.reason = error.Text();
    return plan;
  } catch (const ReadStopped& stopped) {
    plan.verdict = RepairVerdict::kUnreadable;
    plan.reason = StopMessage(stopped.reason);
    return plan;
  }
  plan.file_size = read.report.file_size;
  plan.identity = read.identity;
  if (read.identity.size != read.report.file_size) {
    plan.verdict = RepairVerdict::kUnreadable;
    plan.reason = path + ": changed while it was read";
    return plan;
  }
  Decide(read, plan);
  return plan;
}
