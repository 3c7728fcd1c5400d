#pragma once

#include <cstdint>
#include <optional>

#include "recording/records.h"
#include "repair/salvage_scan.h"

// The summary packet that a repair adds to close a segment whose own summary packet was lost or
// cannot end a file, and what is known of it.
struct Closing {
  // The segment's last tick, its stop time, the links a merge would write (its start packet, the
  // summary packet before it), counts of 0 where they are not known, zeros for the recorder's
  // own bytes.
  KorSummary summary;
  // From the stop time's start to its stop, in calendar seconds, as the stop time holds it.
  uint32_t duration_seconds = 0;
  // Taken from what is left of the segment's own summary packet (see SummaryRemains).
  bool tick_and_stop_kept = false;
  bool counts_kept = false;
};

// Closes `segment`. Without `remains` (or where they hold too little), the tick is the segment's
// last tick, and the stop time the local time the elapsed ticks, in whole seconds, after the
// start: the time that reads back, in this time zone, as the start's calendar seconds plus the
// elapsed seconds, as the merge reads it to space the recordings. A stop after the last second a
// time stamp holds (2155) is that second, and the duration what it holds.
Closing CloseSegment(const OpenSegment& segment,
                     const std::optional<SummaryRemains>& remains = std::nullopt);

// Whole seconds from the segment's start tick to its last tick; 0 when the ticks run backwards
// (a step back of less than 2^31, as the checker counts it).
uint32_t ElapsedSeconds(const OpenSegment& segment);
