/*
 * Tracks, packet by packet as the checker frames them, the last place where the recording could be
 * cut and still end properly. OnPacket sends start, tick-stamped and summary packets that carry
 * their fields to OnStart, OnTick and OnSummary; other packets move the point only while a segment
 * is open. Each move goes through Remember, which copies the point into linkable_ unless its open
 * segment starts at or past 4 GiB. remains_ holds a summary packet's bytes only while it is the
 * last packet seen, and Point and LinkablePoint attach it only when it sits right at the point's
 * end.
 */
#include "repair/salvage_scan.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kLinkLimit = uint64_t{1} << 32;

}  // namespace

void SalvageScan::OnPacket(uint64_t offset, uint16_t tag, uint16_t size, const uint8_t* head) {
  // Cleared first, so remains outlive no later packet; the bad summary itself or a cut packet sets
  // them again below.
  remains_.reset();
  const uint64_t end = offset + size;
  // The chain packets count only with their fields, as for the checker and the merge.
  if ((tag & kDataPacketBit) == 0 && size >= ChainPacketMinSize(tag)) {
    if (tag == kTagStart) return OnStart(end, StartPacketReader(head), offset);
    if (tag == kTagTickStamped) return OnTick(end, TickPacketReader(head));
    if (tag == kTagSummary) return OnSummary(end, SummaryPacketReader(head), offset, size, head);
  }
  // Most packets: the point follows them only inside an open segment.
  if (segment_open_) {
    // A data packet at offset 1000 of size 20 moves the point to 1020 inside a segment; outside
    // one the point stays where it was.
    point_end_ = end;
    Remember();
  }
}

void SalvageScan::OnCutPacket(uint64_t offset, const uint8_t* head, size_t length) {
  remains_.reset();
  // Only a cut packet in an open segment whose whole prefix is present can be that segment's
  // summary packet.
  if (!segment_open_ || length < kPacketPrefixSize) return;
  if (!IsSummaryPacketFraming(PacketPrefixView(head).tag(), PacketPrefixView(head).size())) return;
  remains_.emplace();
  remains_->offset = offset;
  // Capped at a summary packet's size; bytes past `length` stay zero from emplace.
  remains_->length = std::min(length, remains_->bytes.size());
  std::memcpy(remains_->bytes.data(), head, remains_->length);
}

void SalvageScan::OnStart(uint64_t end, StartPacketReader start, uint64_t offset) {
  segment_open_ = true;
  // In OpenSegment order: start offset, start tick, start time, last tick (the start tick until a
  // tick-stamped packet follows), previous summary offset.
  segment_ = {offset, start.tick(), start.startTime(), start.tick(), last_summary_offset_};
  MovePoint(end);
}

void SalvageScan::OnTick(uint64_t end, TickPacketReader packet) {
  if (!segment_open_) return;
  segment_.last_tick = packet.tick();
  MovePoint(end);
}

void SalvageScan::OnSummary(uint64_t end, SummaryPacketReader summary, uint64_t offset,
                            uint16_t size, const uint8_t* head) {
  const bool closes = segment_open_;
  // A summary packet with no open segment closes nothing, so it adds no whole segment.
  if (closes) ++whole_segments_;
  segment_open_ = false;
  // Kept even for a summary that cannot end the file, so the next start packet's segment links
  // back to it.
  last_summary_offset_ = offset;
  // One that could not end a file (cut by zeros, say) leaves the point before it: the segment it
  // closed is closed again by the repair, with what can be kept of it.
  if (size != KorSummary::kSize || summary.signature() != kSummarySignature) {
    // Only a whole summary packet is kept here; one the file ends inside reaches OnCutPacket
    // instead.
    if (closes && size == KorSummary::kSize) {
      remains_.emplace();
      remains_->offset = offset;
      remains_->length = KorSummary::kSize;
      std::memcpy(remains_->bytes.data(), head, KorSummary::kSize);
    }
    return;
  }
  // A good summary puts the point just past itself with no segment open, even when it closed none.
  has_point_ = true;
  point_end_ = end;
  point_whole_segments_ = whole_segments_;
  point_open_ = false;
  Remember();
}

void SalvageScan::MovePoint(uint64_t end) {
  has_point_ = true;
  point_end_ = end;
  point_whole_segments_ = whole_segments_;
  point_open_ = true;
  point_segment_ = segment_;
  Remember();
}

void SalvageScan::Remember() {
  // A segment starting at or past 4 GiB leaves linkable_ at the earlier point, so LinkablePoint
  // then lags behind Point.
  if (point_open_ && point_segment_.start_offset >= kLinkLimit) return;
  if (!linkable_) linkable_.emplace();
  linkable_->end = point_end_;
  linkable_->whole_segments = point_whole_segments_;
  if (point_open_) {
    linkable_->open = point_segment_;
  } else {
    linkable_->open.reset();
  }
}

std::optional<SalvagePoint> SalvageScan::Point() const {
  if (!has_point_) return std::nullopt;
  SalvagePoint point{point_end_, point_whole_segments_, std::nullopt, std::nullopt};
  if (point_open_) point.open = point_segment_;
  // Remains count only when they directly follow the kept bytes, as the packet that replaces them
  // would.
  if (point_open_ && remains_ && remains_->offset == point_end_) point.remains = remains_;
  return point;
}

std::optional<SalvagePoint> SalvageScan::LinkablePoint() const {
  std::optional<SalvagePoint> point = linkable_;
  if (point && point->open && remains_ && remains_->offset == point->end) point->remains = remains_;
  return point;
}
