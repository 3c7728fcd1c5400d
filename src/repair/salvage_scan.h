#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "check/recording_checker.h"
#include "recording/records.h"

// A segment whose summary packet was lost with the end of the file: what closing it needs.
struct OpenSegment {
  uint64_t start_offset = 0;
  uint32_t start_tick = 0;
  KorTimeStamp start_time{};
  uint32_t last_tick = 0;  // of the start packet, or the last tick-stamped one after it
  uint64_t previous_summary_offset = 0;  // the most recent summary packet before it; 0: none
};

// The segment's own summary packet, where it is the last packet of the file and cannot end it: a
// whole one whose signature is wrong, or one that the file ends inside. A repair replaces it, and
// keeps what it can of it.
struct SummaryRemains {
  uint64_t offset = 0;
  size_t length = 0;  // of its bytes, what the file holds (64 when whole)
  std::array<uint8_t, KorSummary::kSize> bytes{};  // zeros past `length`
};

// Where the readable part of a recording can end and still make a recording.
struct SalvagePoint {
  uint64_t end = 0;             // bytes kept from the start of the file
  uint64_t whole_segments = 0;  // segments whose start and summary packets are both kept
  // The segment that the kept part leaves open; none: the kept part ends with its summary packet.
  std::optional<OpenSegment> open;
  // What is left of the open segment's summary packet, right at `end`.
  std::optional<SummaryRemains> remains;
};

// Follows the packets that the checker frames and remembers the last salvage point: the end of
// the last whole packet, where a segment is open there or the packet is a summary packet that
// can end a file. Packets after a summary packet that no start packet follows belong to no
// segment, and are not kept: a summary packet cannot close a segment whose start was lost.
//
// Segment links are 32-bit offsets: a summary packet can close only a segment that starts below
// 4 GiB. The scan also remembers the last point where that holds, for files past 4 GiB.
class SalvageScan : public PacketListener {
 public:
  void OnPacket(uint64_t offset, uint16_t tag, uint16_t size, const uint8_t* head) override;
  void OnCutPacket(uint64_t offset, const uint8_t* head, size_t length) override;

  // None while no start packet or final summary packet has been seen.
  std::optional<SalvagePoint> Point() const;
  // The last point whose open segment, if any, a summary packet can link to; it is Point() in a
  // file below 4 GiB.
  std::optional<SalvagePoint> LinkablePoint() const;

 private:
  void OnStart(uint64_t end, StartPacketReader start, uint64_t offset);
  void OnTick(uint64_t end, TickPacketReader packet);
  void OnSummary(uint64_t end, SummaryPacketReader summary, uint64_t offset, uint16_t size,
                 const uint8_t* head);
  void MovePoint(uint64_t end);
  void Remember();

  // The chain as the checker links it.
  bool segment_open_ = false;
  OpenSegment segment_;
  uint64_t last_summary_offset_ = 0;
  uint64_t whole_segments_ = 0;
  // The salvage point so far; its segment is segment_ whenever point_open_.
  bool has_point_ = false;
  uint64_t point_end_ = 0;
  uint64_t point_whole_segments_ = 0;
  bool point_open_ = false;
  OpenSegment point_segment_;
  std::optional<SummaryRemains> remains_;  // of the last packet, while it is the last
  std::optional<SalvagePoint> linkable_;
};
