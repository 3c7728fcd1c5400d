#pragma once

#include <cstdint>

#include "recording/records.h"
#include "repair/salvage_scan.h"

// The summary packet that a repair adds to close a segment whose own summary packet was lost:
// the segment's last tick, its start time plus the elapsed ticks in whole seconds, the links a
// merge would write (its start packet, the summary packet before it), counts of 0 (they are not
// known) and zeros for the recorder's own bytes.
KorSummary ClosingSummary(const OpenSegment& segment);

// Whole seconds from the segment's start tick to its last tick; 0 when the ticks run backwards
// (a step back of less than 2^31, as the checker counts it).
uint32_t ElapsedSeconds(const OpenSegment& segment);

// `time` plus `seconds` on the calendar, the recorder's own clock: the fields carried over as a
// calendar does, the daylight-saving flag kept. `time` itself when `seconds` is 0 or the sum
// would not fit a time stamp (after 2155).
KorTimeStamp AddSeconds(const KorTimeStamp& time, uint32_t seconds);
