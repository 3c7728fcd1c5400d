#pragma once

// The on-disk records of a recording (.tsd). All integers are little-endian; text fields are
// NUL-terminated inside their field (a field without a terminator ends at its last byte).
//
// File layout:
//   0                      KorFileHeader (512 bytes)
//   512                    channelCount x KorChannelHeader (64 bytes each, packets of tag 2)
//   ...                    the packet stream: data packets and structures, in segments that
//                          run from a start packet (tag 4) to a summary packet (tag 5)
//   length - 64            KorSummary (64 bytes, tag 5): the last packet of every recording
//
// Every packet starts with a 4-byte prefix: u16 tag, u16 size (total length, prefix included,
// 4..16384). Tag bit 15 set: data packet of channel (tag & 0x7FFF), an even number of bytes of
// 16-bit samples. Otherwise a structure of KorStructureTag. Field offsets of structures count
// from the start of the packet.
//
// Bytes not named below belong to the recorder; they are copied unchanged, never interpreted.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "recording/byte_order.h"

enum KorStructureTag : uint16_t {
  kTagFileHeader = 1,
  kTagChannelHeader = 2,
  kTagTickStamped = 3,  // 4: u32 tick
  kTagStart = 4,        // 4: u32 tick, 8: u32 previousSummaryOffset, 16: KorTimeStamp start
  kTagSummary = 5,      // KorSummary
  kTagVersioned6 = 6,   // 4: u16 structure version
  kTagVersioned7 = 7,   // 4: u16 structure version
  kTagFilter = 8,
  kTagNine = 9,
  kTagTable = 10,
};

constexpr uint16_t kDataPacketBit = 0x8000;
constexpr uint16_t kMinPacketSize = 4;
constexpr uint16_t kMaxPacketSize = 16384;
constexpr uint32_t kByteOrderMark = 0x04030201;
constexpr uint32_t kSummarySignature = 0x594D5553;  // "SUMY"
constexpr uint32_t kMaxChannels = 21;
constexpr uint32_t kMaxFileVersion = 1;

// A fixed-size record held as its bytes, with little-endian field access by offset.
template <size_t N>
struct RecordBytes {
  static constexpr size_t kSize = N;
  std::array<uint8_t, N> bytes{};

  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  uint16_t U16At(size_t offset) const { return byte_order::ReadU16(bytes.data() + offset); }
  uint32_t U32At(size_t offset) const { return byte_order::ReadU32(bytes.data() + offset); }
  void SetU16At(size_t offset, uint16_t v) { byte_order::WriteU16(bytes.data() + offset, v); }
  void SetU32At(size_t offset, uint32_t v) { byte_order::WriteU32(bytes.data() + offset, v); }
  // The NUL-terminated text of the field [offset, offset + width).
  std::string TextAt(size_t offset, size_t width) const {
    const uint8_t* begin = bytes.data() + offset;
    size_t length = 0;
    while (length < width && begin[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(begin), length);
  }
};

// A broken-down local calendar time (7 bytes).
//   0 u8 years since 1900, 1 u8 month 0-11, 2 u8 day 1-31, 3 u8 hour, 4 u8 minute,
//   5 u8 second, 6 i8 daylight saving (<0 let the conversion decide, 0 standard, >0 summer)
struct KorTimeStamp {
  uint8_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  int8_t daylightSaving;

  static KorTimeStamp FromBytes(const uint8_t* bytes);
  void ToBytes(uint8_t* bytes) const;
};
static_assert(sizeof(KorTimeStamp) == 7);

inline KorTimeStamp KorTimeStamp::FromBytes(const uint8_t* b) {
  return {b[0], b[1], b[2], b[3], b[4], b[5], static_cast<int8_t>(b[6])};
}

inline void KorTimeStamp::ToBytes(uint8_t* b) const {
  b[0] = year, b[1] = month, b[2] = day, b[3] = hour, b[4] = minute, b[5] = second;
  b[6] = static_cast<uint8_t>(daylightSaving);
}

// The file header (512 bytes at offset 0).
//   0 char[4] magic "KOR2"         4 u32 byteOrder 0x04030201   8 u16 tag 1
//   12 u32 release (recorder software release; decides which structures carry data)
//   100 KorTimeStamp startTime     120 char[20] subjectId
//   140 u32 channelCount (<= 21)   144 u32 version (0 or 1)
struct KorFileHeader : RecordBytes<512> {
  static constexpr size_t kReleaseOffset = 12;
  static constexpr size_t kStartTimeOffset = 100;
  static constexpr size_t kChannelCountOffset = 140;

  bool HasMagic() const { return bytes[0] == 'K' && bytes[1] == 'O' && bytes[2] == 'R' && bytes[3] == '2'; }
  uint32_t byteOrder() const { return U32At(4); }
  uint16_t tag() const { return U16At(8); }
  uint32_t release() const { return U32At(kReleaseOffset); }
  KorTimeStamp startTime() const { return KorTimeStamp::FromBytes(data() + kStartTimeOffset); }
  std::string subjectId() const { return TextAt(120, 20); }
  uint32_t channelCount() const { return U32At(kChannelCountOffset); }
  uint32_t version() const { return U32At(144); }

  void setChannelCount(uint32_t count) { SetU32At(kChannelCountOffset, count); }
};
static_assert(sizeof(KorFileHeader) == 512);

// A channel header (structure tag 2, 64 bytes).
//   0 u16 tag 2   2 u16 size 64   4 char[8] name   12 u32 sampleInterval (ms)
//   32 char[8] unit   40 u16 index (0x8000 | channel number 0-20; 0xFFFF = none)
//   44 u32 active (non-zero: the channel records)
struct KorChannelHeader : RecordBytes<64> {
  static constexpr size_t kNameOffset = 4;
  static constexpr size_t kNameWidth = 8;
  static constexpr size_t kIndexOffset = 40;
  static constexpr uint16_t kNoIndex = 0xFFFF;

  uint16_t tag() const { return U16At(0); }
  uint16_t size() const { return U16At(2); }
  std::string name() const { return TextAt(kNameOffset, kNameWidth); }
  uint32_t sampleInterval() const { return U32At(12); }
  std::string unit() const { return TextAt(32, 8); }
  uint16_t index() const { return U16At(kIndexOffset); }
  uint32_t active() const { return U32At(44); }
};
static_assert(sizeof(KorChannelHeader) == 64);

// The summary packet (structure tag 5, 64 bytes); closes a segment and ends every file.
//   0 u16 tag 5   2 u16 size 64   4 u32 tick   8 KorTimeStamp stopTime
//   16 u32 epochCount   20 u32 eventCount   24 u32 auxCount
//   36 u32 startPacketOffset   40 u32 previousSummaryOffset (0: first summary of the file)
//   60 char[4] signature "SUMY"
struct KorSummary : RecordBytes<64> {
  static constexpr size_t kTickOffset = 4;
  static constexpr size_t kStopTimeOffset = 8;
  static constexpr size_t kEpochCountOffset = 16;
  static constexpr size_t kEventCountOffset = 20;
  static constexpr size_t kAuxCountOffset = 24;
  static constexpr size_t kStartPacketOffsetOffset = 36;
  static constexpr size_t kPreviousSummaryOffsetOffset = 40;
  static constexpr size_t kSignatureOffset = 60;

  uint16_t tag() const { return U16At(0); }
  uint16_t size() const { return U16At(2); }
  uint32_t tick() const { return U32At(kTickOffset); }
  KorTimeStamp stopTime() const { return KorTimeStamp::FromBytes(data() + kStopTimeOffset); }
  uint32_t epochCount() const { return U32At(kEpochCountOffset); }
  uint32_t eventCount() const { return U32At(kEventCountOffset); }
  uint32_t auxCount() const { return U32At(kAuxCountOffset); }
  uint32_t startPacketOffset() const { return U32At(kStartPacketOffsetOffset); }
  uint32_t previousSummaryOffset() const { return U32At(kPreviousSummaryOffsetOffset); }
  uint32_t signature() const { return U32At(kSignatureOffset); }
};
static_assert(sizeof(KorSummary) == 64);

// The 4-byte prefix of every packet.
struct KorPacketPrefix : RecordBytes<4> {
  uint16_t tag() const { return U16At(0); }
  uint16_t size() const { return U16At(2); }
};
static_assert(sizeof(KorPacketPrefix) == 4);

// Start packet fields (structure tag 4; at least 23 bytes when complete).
namespace start_packet {
constexpr size_t kTickOffset = 4;
constexpr size_t kPreviousSummaryOffsetOffset = 8;
constexpr size_t kStartTimeOffset = 16;
constexpr size_t kMinSize = kStartTimeOffset + sizeof(KorTimeStamp);
}  // namespace start_packet

// Tick-stamped packet field (structure tag 3; at least 8 bytes when complete).
namespace tick_packet {
constexpr size_t kTickOffset = 4;
constexpr size_t kMinSize = 8;
}  // namespace tick_packet

// Versioned structure field (tags 6 and 7; at least 6 bytes when complete).
namespace versioned_packet {
constexpr size_t kVersionOffset = 4;
constexpr size_t kMinSize = 6;
constexpr uint16_t kMaxVersion = 7;
}  // namespace versioned_packet
