#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "recording/records.h"

// Composes a recording byte by byte: a valid file header, channel headers, then packets in
// order. Offsets of start and summary packets are linked as a recorder links them. Used by the
// tests (small fixtures, malformed on purpose where needed) and the sample-recording tool
// (large files, flushed as they grow).
class RecordingBuilder {
 public:
  struct ChannelFields {
    std::string name{};
    std::string unit{};
    uint32_t sampleInterval = 4;
    uint16_t index = 0x8000;  // 0x8000 | channel number
    uint32_t active = 1;
  };

  struct SummaryFields {
    uint32_t tick = 0;
    KorTimeStamp stopTime{};
    uint32_t epochCount = 0;
    uint32_t eventCount = 0;
    uint32_t auxCount = 0;
  };

  RecordingBuilder();

  // The header, editable until the first channel or packet is added.
  KorFileHeader& header() { return header_; }
  RecordingBuilder& Release(uint32_t release);
  RecordingBuilder& StartTime(const KorTimeStamp& time);
  RecordingBuilder& Subject(const std::string& subject);
  // Overrides the channelCount written in the header (default: channels added).
  RecordingBuilder& HeaderChannelCount(uint32_t count);

  RecordingBuilder& Channel(const ChannelFields& channel);
  RecordingBuilder& RawChannelHeader(const KorChannelHeader& channel);
  // The 64-byte header that Channel(fields) adds, to be altered before RawChannelHeader.
  static KorChannelHeader ChannelHeader(const ChannelFields& fields);

  // Any packet: prefix with `tag` and size 4 + payload, then the payload.
  RecordingBuilder& Packet(uint16_t tag, const std::vector<uint8_t>& payload);
  // A packet composed whole, its fields set through a PacketView: the prefix is filled in with
  // `tag` and the packet's size.
  RecordingBuilder& WholePacket(uint16_t tag, std::vector<uint8_t>& packet);
  // A prefix whose size field says `size` followed by exactly `payload` (for broken framing).
  RecordingBuilder& PacketWithSize(uint16_t tag, uint16_t size,
                                   const std::vector<uint8_t>& payload);
  RecordingBuilder& Bytes(const std::vector<uint8_t>& bytes);
  // A data packet of `samples` 16-bit samples for tag 0x8000 | channel_number.
  RecordingBuilder& Data(uint16_t channel_number, size_t samples, uint16_t first_value = 0);
  RecordingBuilder& TickStamped(uint32_t tick, size_t extra_bytes = 4);
  // A tick-stamped packet whose tick is followed by `recorder_bytes`.
  RecordingBuilder& TickStamped(uint32_t tick, const std::vector<uint8_t>& recorder_bytes);
  // A 24-byte start packet; previousSummaryOffset links to the last summary written.
  RecordingBuilder& Start(uint32_t tick, const KorTimeStamp& time);
  // A 64-byte summary packet, linked to the last start and summary packets.
  RecordingBuilder& Summary(const SummaryFields& summary);

  // Offset that the next packet will have in the file.
  uint64_t Offset() const { return flushed_ + bytes_.size() + (frozen_ ? 0 : PrefixSize()); }

  // All bytes composed (and not yet flushed).
  std::vector<uint8_t> Build();
  // Writes what has been composed so far to `out` and forgets it, keeping the offsets.
  void FlushTo(std::ostream& out);
  // Writes the whole recording to `path`.
  void WriteFile(const std::string& path);

  static std::vector<uint8_t> SummaryBytes(const SummaryFields& summary, uint32_t start_offset,
                                           uint32_t previous_summary_offset);

 private:
  void Freeze();
  size_t PrefixSize() const {
    return KorFileHeader::kSize + channels_.size() * KorChannelHeader::kSize;
  }
  void Append(const uint8_t* data, size_t size);

  KorFileHeader header_;
  std::vector<KorChannelHeader> channels_;
  bool header_count_overridden_ = false;
  bool frozen_ = false;
  std::vector<uint8_t> bytes_;
  uint64_t flushed_ = 0;
  uint32_t last_start_offset_ = 0;
  uint32_t last_summary_offset_ = 0;
};

// A time stamp from calendar fields (month 1-12).
KorTimeStamp MakeTimeStamp(int year, int month, int day, int hour, int minute, int second,
                           int8_t daylight_saving = -1);
