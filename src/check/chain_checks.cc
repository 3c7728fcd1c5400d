/*
 * Follows a recording's start and summary packets in file order. It checks that each packet's
 * back-links name the most recent packet of the kind they point to, that counts never fall, and
 * that a segment does not stop before it starts. Findings go to log_ as rules with message
 * callables. OnStart opens a segment and OnSummary closes it, while Keep stores at most
 * CheckReport::kStoredSegments segments but counts them all. WriteTo closes any segment still open
 * and copies the segments into the report.
 */
#include "check/chain_checks.h"

#include <string>

#include "check/finding_log.h"
#include "recording/time_stamp.h"

namespace {

using std::to_string;

// "... is P, but <where the packet really is>".
std::string LinkMessage(const char* packet, uint64_t offset, const char* field, uint32_t value,
                        const char* target, uint64_t expected) {
  std::string text = std::string(packet) + " packet at offset " + to_string(offset) + ": " + field +
                     " is " + to_string(value) + ", but ";
  // An expected offset of 0 stands for no such packet yet, so the text says none came before.
  if (expected == 0) return text + "there is no " + target + " packet before it (0)";
  return text + "the most recent " + target + " packet before it is at offset " +
         to_string(expected);
}

std::string CountsText(uint32_t epochs, uint32_t events, uint32_t aux) {
  return to_string(epochs) + " epochs, " + to_string(events) + " events, " + to_string(aux) +
         " aux";
}

}  // namespace

void ChainChecks::OnStart(uint64_t offset, StartPacketReader start) {
  CheckStartLink(offset, start);
  // A start that arrives while a segment is open keeps that segment, unclosed, before opening a
  // new one.
  if (segment_open_) Keep(open_segment_);
  open_segment_ = {};
  open_segment_.has_start = true;
  open_segment_.start_offset = offset;
  open_segment_.start_tick = start.tick();
  open_segment_.start_time = start.startTime();
  segment_open_ = true;
  last_start_offset_ = offset;
}

void ChainChecks::OnSummary(uint64_t offset, SummaryPacketReader summary) {
  // Links are checked against the offsets held before this packet, which are updated only at the
  // end.
  CheckSummaryLinks(offset, summary);
  if (!segment_open_) {
    // A summary with no open segment is still kept below, as a segment with a summary and no
    // start.
    log_.Add(CheckRule::kSummaryWithoutStart, offset, [&] {
      return "summary packet at offset " + to_string(offset) + " closes no segment: no start " +
             (last_summary_offset_ == 0 ? "packet before it"
                                        : "packet since the summary before it");
    });
    open_segment_ = {};
  }
  // A first summary has no earlier counts to compare with.
  if (last_summary_offset_ != 0) CheckCounts(offset, summary);
  // Only a segment with a start has a start time to check the stop against.
  if (open_segment_.has_start) CheckStopAfterStart(offset, summary);
  open_segment_.has_summary = true;
  open_segment_.summary_offset = offset;
  open_segment_.stop_tick = summary.tick();
  open_segment_.stop_time = summary.stopTime();
  // The counts are also kept in the last_ fields for the next summary's comparison.
  open_segment_.epochs = last_epochs_ = summary.epochCount();
  open_segment_.events = last_events_ = summary.eventCount();
  open_segment_.aux = last_aux_ = summary.auxCount();
  Keep(open_segment_);
  segment_open_ = false;
  last_summary_offset_ = offset;
}

ChainChecks::LinkVerdict ChainChecks::Judge(uint32_t value, uint64_t expected) const {
  // Exact mode rejects any mismatch. In tolerant mode, an expected offset of 5000000000 never
  // equals a 32-bit field, so it gives kBeyond32Bits whatever the field holds. A zero field gives
  // kZero only when the expected offset fits in 32 bits.
  if (value == expected) return LinkVerdict::kRight;
  if (links_ == LinkRule::kExact) return LinkVerdict::kWrong;
  if (expected >> 32 != 0) return LinkVerdict::kBeyond32Bits;
  return value == 0 ? LinkVerdict::kZero : LinkVerdict::kWrong;
}

void ChainChecks::CheckLink(const char* packet, uint64_t offset, const char* field, uint32_t value,
                            const char* target, uint64_t expected, CheckRule wrong) {
  const LinkVerdict verdict = Judge(value, expected);
  if (verdict == LinkVerdict::kRight) return;
  // Zero and too-far links are logged under their own rules; only other mismatches use the
  // caller's `wrong` rule.
  const CheckRule rule = verdict == LinkVerdict::kZero           ? CheckRule::kZeroLink
                         : verdict == LinkVerdict::kBeyond32Bits ? CheckRule::kLinkBeyond4GiB
                                                                 : wrong;
  log_.Add(rule, offset, [&] {
    std::string text = LinkMessage(packet, offset, field, value, target, expected);
    if (verdict == LinkVerdict::kBeyond32Bits) text += ", which 32 bits cannot hold";
    return text;
  });
}

void ChainChecks::CheckStartLink(uint64_t offset, StartPacketReader start) {
  CheckLink("start", offset, "previousSummaryOffset", start.previousSummaryOffset(), "summary",
            last_summary_offset_, CheckRule::kStartLink);
}

void ChainChecks::CheckSummaryLinks(uint64_t offset, SummaryPacketReader summary) {
  // A summary packet that closes no segment has no start packet of its own to name.
  const bool names_none = links_ == LinkRule::kTolerant && !segment_open_;
  // In tolerant mode, a summary that closes no segment may leave startPacketOffset at 0
  // unreported; any other value is still checked.
  if (!(names_none && summary.startPacketOffset() == 0)) {
    CheckLink("summary", offset, "startPacketOffset", summary.startPacketOffset(), "start",
              last_start_offset_, CheckRule::kSummaryStartLink);
  }
  CheckLink("summary", offset, "previousSummaryOffset", summary.previousSummaryOffset(), "summary",
            last_summary_offset_, CheckRule::kSummaryLink);
}

// The counts of a recording run on: each summary packet counts at least what the one before it
// counted.
void ChainChecks::CheckCounts(uint64_t offset, SummaryPacketReader summary) {
  // Each of the three counts must not fall; any one falling is enough for a finding.
  if (summary.epochCount() >= last_epochs_ && summary.eventCount() >= last_events_ &&
      summary.auxCount() >= last_aux_) {
    return;
  }
  log_.Add(CheckRule::kCountsDecrease, offset, [&] {
    return "summary packet at offset " + to_string(offset) + " counts less than the summary " +
           "packet before it, at offset " + to_string(last_summary_offset_) + ": " +
           CountsText(summary.epochCount(), summary.eventCount(), summary.auxCount()) + " after " +
           CountsText(last_epochs_, last_events_, last_aux_);
  });
}

// A segment that stops before it starts makes every gap measured from its stop wrong: a batch
// would start a new session after it.
void ChainChecks::CheckStopAfterStart(uint64_t offset, SummaryPacketReader summary) {
  const int64_t start = TimeStampToSeconds(open_segment_.start_time);
  const int64_t stop = TimeStampToSeconds(summary.stopTime());
  // Times that cannot be represented (negative seconds) skip the check, and so does a stop equal
  // to the start.
  if (start < 0 || stop < 0 || stop >= start) return;
  log_.Add(CheckRule::kStopBeforeStart, offset, [&] {
    return "summary packet at offset " + to_string(offset) + ": its stop time, " +
           FormatTimeStamp(summary.stopTime()) + ", is before the start of its segment, " +
           FormatTimeStamp(open_segment_.start_time) + " (start packet at offset " +
           to_string(open_segment_.start_offset) + ")";
  });
}

void ChainChecks::Keep(const CheckSegment& segment) {
  // Segments past the stored limit are counted but not kept.
  if (segments_.size() < CheckReport::kStoredSegments) segments_.push_back(segment);
  ++segment_count_;
}

void ChainChecks::WriteTo(CheckReport& report) {
  // A segment whose summary never came is still reported, with has_summary false.
  if (segment_open_) {
    Keep(open_segment_);
    segment_open_ = false;
  }
  report.segments = segments_;
  report.segment_count = segment_count_;
}
