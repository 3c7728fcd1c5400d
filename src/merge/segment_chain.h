#pragma once

#include <cstdint>

#include "recording/records.h"

class ProgressInterface;

// Keeps the segments of all inputs one chain in the output: start and summary packets are
// re-linked to output offsets, summary counts run on from file to file, and the recorder's
// millisecond ticks of each later file continue the earlier ones. Tick and count arithmetic
// wraps modulo 2^32.
class SegmentChain {
 public:
  // Each step edits a complete packet in place just before it is written at `output_offset`.
  // Callers make sure the packet is long enough for the fields (see the kMinSize constants).
  void TickStep(uint8_t* packet) const;
  void StartStep(uint8_t* packet, uint64_t output_offset, ProgressInterface* progress);
  void SummaryStep(uint8_t* packet, uint64_t output_offset, bool first_file);

  // A new input file: ticks before its first start packet are not shifted.
  void StartFile() { tick_shift_ = 0; }

  // Whether the offsets that a packet of `tag` records fit the 32-bit fields.
  bool OffsetsFit(uint16_t tag) const;

  uint32_t TickShift() const { return tick_shift_; }

 private:
  uint64_t last_start_offset_ = 0;
  uint64_t last_summary_offset_ = 0;  // 0: no summary packet written yet
  KorSummary last_summary_;
  uint32_t tick_shift_ = 0;
};
