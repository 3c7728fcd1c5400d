#include "merge/segment_chain.h"

#include <cmath>
#include <cstring>

#include "merge/progress_interface.h"
#include "recording/time_stamp.h"

namespace {

constexpr int64_t kLongestGapSeconds = 172800;  // two days
constexpr double kAgreementSeconds = 10.0;

void Report(ProgressInterface* progress, const char* text) {
  if (progress) progress->AddMessage(text, 0);
}

void AddU32(uint8_t* field, uint32_t amount) {
  byte_order::WriteU32(field, byte_order::ReadU32(field) + amount);
}

}  // namespace

void SegmentChain::TickStep(uint8_t* packet) const {
  AddU32(packet + tick_packet::kTickOffset, tick_shift_);
}

void SegmentChain::StartStep(uint8_t* packet, uint64_t output_offset, ProgressInterface* progress) {
  byte_order::WriteU32(packet + start_packet::kPreviousSummaryOffsetOffset,
                       static_cast<uint32_t>(last_summary_offset_));
  last_start_offset_ = output_offset;
  tick_shift_ = 0;
  if (last_summary_offset_ == 0) return;  // the run's first segment keeps its ticks

  const int64_t stop = TimeStampToSeconds(last_summary_.stopTime());
  const int64_t start =
      TimeStampToSeconds(KorTimeStamp::FromBytes(packet + start_packet::kStartTimeOffset));
  const uint32_t summary_tick = last_summary_.tick();
  const uint32_t old_tick = byte_order::ReadU32(packet + start_packet::kTickOffset);
  uint32_t new_tick = old_tick;
  if (stop > start) {
    Report(progress, "WARNING: files are not sorted chronological");
    new_tick = summary_tick;
  } else if (start - stop > kLongestGapSeconds) {
    Report(progress,
           "WARNING: time between recordings is too large (>2 days): concatenating data.");
    new_tick = summary_tick;
  } else {
    const int64_t gap = start - stop;
    const uint32_t tick_gap =
        summary_tick >= old_tick ? summary_tick - old_tick : old_tick - summary_tick;
    if (std::fabs(tick_gap * 0.001 - static_cast<double>(gap)) > kAgreementSeconds) {
      new_tick = summary_tick + static_cast<uint32_t>(gap * 1000);
    }
  }
  tick_shift_ = new_tick - old_tick;
  byte_order::WriteU32(packet + start_packet::kTickOffset, new_tick);
  if (tick_shift_ != 0) Report(progress, "WARNING: shifting internal clock tick values");
}

void SegmentChain::SummaryStep(uint8_t* packet, uint64_t output_offset, bool first_file) {
  const bool first_of_its_file =
      byte_order::ReadU32(packet + KorSummary::kPreviousSummaryOffsetOffset) == 0;
  if (!first_file && first_of_its_file && last_summary_offset_ != 0) {
    AddU32(packet + KorSummary::kEpochCountOffset, last_summary_.epochCount());
    AddU32(packet + KorSummary::kEventCountOffset, last_summary_.eventCount());
    AddU32(packet + KorSummary::kAuxCountOffset, last_summary_.auxCount());
  }
  AddU32(packet + KorSummary::kTickOffset, tick_shift_);
  byte_order::WriteU32(packet + KorSummary::kStartPacketOffsetOffset,
                       static_cast<uint32_t>(last_start_offset_));
  byte_order::WriteU32(packet + KorSummary::kPreviousSummaryOffsetOffset,
                       static_cast<uint32_t>(last_summary_offset_));
  std::memcpy(last_summary_.data(), packet, KorSummary::kSize);
  last_summary_offset_ = output_offset;
}

bool SegmentChain::OffsetsFit(uint16_t tag) const {
  constexpr uint64_t kLimit = uint64_t{1} << 32;
  if (tag == kTagStart) return last_summary_offset_ < kLimit;
  if (tag == kTagSummary) return last_summary_offset_ < kLimit && last_start_offset_ < kLimit;
  return true;
}
