#pragma once

#include <cstdint>

#include "recording/records.h"

// Keeps the segments of all inputs one chain in the output: start and summary packets are
// re-linked to output offsets, summary counts run on from file to file, and the recorder's
// millisecond ticks of each later file continue the earlier ones. Tick and count arithmetic
// wraps modulo 2^32.
class SegmentChain {
 public:
  // Two days: a longer gap from one file's stop to the next one's start is not spaced out in
  // ticks, the ticks follow on (and the merge warns).
  static constexpr int64_t kLongestGapSeconds = 172800;

  // What a start packet's alignment found; the texts are the warnings to report, in order.
  struct StartOutcome {
    const char* order_warning = nullptr;  // files out of order, or a gap of more than two days
    uint32_t tick_shift = 0;              // non-zero: the ticks were shifted (a warning too)
  };

  // Each step edits a complete packet in place just before it is written at `output_offset`.
  // Callers make sure the packet is long enough for the fields (see the kMinSize constants).
  void TickStep(TickPacketView packet) const;
  StartOutcome StartStep(StartPacketView packet, uint64_t output_offset);
  void SummaryStep(SummaryPacketView packet, uint64_t output_offset, bool first_file);

  // A new input file: ticks before its first start packet are not shifted.
  void StartFile() { tick_shift_ = 0; }

  // Whether the offsets that a packet of `tag` records fit the 32-bit fields.
  bool OffsetsFit(uint16_t tag) const;

 private:
  uint64_t last_start_offset_ = 0;
  uint64_t last_summary_offset_ = 0;  // 0: no summary packet written yet
  KorSummary last_summary_;
  uint32_t tick_shift_ = 0;
};
