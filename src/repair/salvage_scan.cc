#include "repair/salvage_scan.h"

void SalvageScan::OnPacket(uint64_t offset, uint16_t tag, uint16_t size, const uint8_t* head) {
  const uint64_t end = offset + size;
  // The chain packets count only with their fields, as for the checker and the merge.
  if ((tag & kDataPacketBit) == 0 && size >= ChainPacketMinSize(tag)) {
    if (tag == kTagStart) return OnStart(end, StartPacketReader(head), offset);
    if (tag == kTagTickStamped) return OnTick(end, TickPacketReader(head));
    if (tag == kTagSummary) return OnSummary(end, SummaryPacketReader(head), offset, size);
  }
  // Most packets: the point follows them only inside an open segment.
  if (segment_open_) point_end_ = end;
}

void SalvageScan::OnStart(uint64_t end, StartPacketReader start, uint64_t offset) {
  segment_open_ = true;
  segment_ = {offset, start.tick(), start.startTime(), start.tick(), last_summary_offset_};
  MovePoint(end);
}

void SalvageScan::OnTick(uint64_t end, TickPacketReader packet) {
  if (!segment_open_) return;
  segment_.last_tick = packet.tick();
  MovePoint(end);
}

void SalvageScan::OnSummary(uint64_t end, SummaryPacketReader summary, uint64_t offset,
                            uint16_t size) {
  if (segment_open_) ++whole_segments_;
  segment_open_ = false;
  last_summary_offset_ = offset;
  // One that could not end a file (cut by zeros, say) leaves the point before it: the segment it
  // closed is closed again by the repair.
  if (size != KorSummary::kSize || summary.signature() != kSummarySignature) return;
  has_point_ = true;
  point_end_ = end;
  point_whole_segments_ = whole_segments_;
  point_open_ = false;
}

void SalvageScan::MovePoint(uint64_t end) {
  has_point_ = true;
  point_end_ = end;
  point_whole_segments_ = whole_segments_;
  point_open_ = true;
  point_segment_ = segment_;
}

std::optional<SalvagePoint> SalvageScan::Point() const {
  if (!has_point_) return std::nullopt;
  SalvagePoint point{point_end_, point_whole_segments_, std::nullopt};
  if (point_open_) point.open = point_segment_;
  return point;
}
