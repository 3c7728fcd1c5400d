/*
 * Rewrites start, summary and tick packets just before they are written, so that all inputs form
 * one chain. StartStep links each start packet to the last summary and chooses its segment's tick
 * shift, which TickStep and SummaryStep then add. SummaryStep carries counts across a file
 * boundary and keeps the edited summary for the next start. StartFile clears the shift between
 * files.
 */
#include "merge/segment_chain.h"

#include <cmath>
#include <cstring>

#include "merge/merge_messages.h"
#include "recording/time_stamp.h"

namespace {

// How far, in seconds, the tick gap and the time-stamp gap may disagree before the ticks are
// re-spaced.
constexpr double kAgreementSeconds = 10.0;

}  // namespace

void SegmentChain::TickStep(TickPacketView packet) const {
  packet.setTick(packet.tick() + tick_shift_);
}

SegmentChain::StartOutcome SegmentChain::StartStep(StartPacketView packet, uint64_t output_offset) {
  packet.setPreviousSummaryOffset(static_cast<uint32_t>(last_summary_offset_));
  last_start_offset_ = output_offset;
  tick_shift_ = 0;
  StartOutcome outcome;
  if (last_summary_offset_ == 0) return outcome;  // the run's first segment keeps its ticks

  const int64_t stop = TimeStampToSeconds(last_summary_.stopTime());
  const int64_t start = TimeStampToSeconds(packet.startTime());
  const uint32_t summary_tick = last_summary_.tick();
  const uint32_t old_tick = packet.tick();
  uint32_t new_tick = old_tick;
  // Out of order, or a gap of more than two days: the segment's ticks resume at the last summary's
  // tick, with no gap.
  if (stop > start) {
    outcome.order_warning = kFilesNotSorted;
    new_tick = summary_tick;
  } else if (start - stop > kLongestGapSeconds) {
    outcome.order_warning = kGapTooLarge;
    new_tick = summary_tick;
  } else {
    const int64_t gap = start - stop;
    const uint32_t tick_gap =
        summary_tick >= old_tick ? summary_tick - old_tick : old_tick - summary_tick;
    // Example: last summary tick 5000, stop at 100 s, start at 160 s, old tick 2000. The tick gap
    // is 3 s against 60 s, off by 57 > 10, so new_tick = 5000 + 60000 = 65000 and the shift is
    // 63000.
    if (std::fabs(tick_gap * 0.001 - static_cast<double>(gap)) > kAgreementSeconds) {
      new_tick = summary_tick + static_cast<uint32_t>(gap * 1000);
    }
  }
  // A backward shift is stored as its modular complement; adding it later wraps to the intended
  // tick.
  tick_shift_ = new_tick - old_tick;
  packet.setTick(new_tick);
  outcome.tick_shift = tick_shift_;
  return outcome;
}

void SegmentChain::SummaryStep(SummaryPacketView packet, uint64_t output_offset, bool first_file) {
  const bool first_of_its_file = packet.previousSummaryOffset() == 0;
  // Counts carry over only at the first summary of a later file, and only after some summary was
  // written.
  if (!first_file && first_of_its_file && last_summary_offset_ != 0) {
    packet.setEpochCount(packet.epochCount() + last_summary_.epochCount());
    packet.setEventCount(packet.eventCount() + last_summary_.eventCount());
    packet.setAuxCount(packet.auxCount() + last_summary_.auxCount());
  }
  packet.setTick(packet.tick() + tick_shift_);
  packet.setStartPacketOffset(static_cast<uint32_t>(last_start_offset_));
  packet.setPreviousSummaryOffset(static_cast<uint32_t>(last_summary_offset_));
  // Copied after editing, so the kept summary holds the output's counts and ticks for the next
  // file's start packet.
  std::memcpy(last_summary_.data(), packet.data(), KorSummary::kSize);
  last_summary_offset_ = output_offset;
}

// The steps store offsets in 32-bit fields; this says whether they fit for a packet of `tag`.
// Other tags record no offset.
bool SegmentChain::OffsetsFit(uint16_t tag) const {
  constexpr uint64_t kLimit = uint64_t{1} << 32;
  if (tag == kTagStart) return last_summary_offset_ < kLimit;
  if (tag == kTagSummary) return last_summary_offset_ < kLimit && last_start_offset_ < kLimit;
  return true;
}
