#pragma once

// The on-disk records of a recording (.tsd): the one place where the layout is written down.
// All integers are little-endian; text fields are NUL-terminated inside their field (a field
// without a terminator ends at its last byte).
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
//
// Each record's fields are named once, in a *Fields mixin, with a getter and a setter. A record
// either holds its bytes (KorFileHeader, KorChannelHeader, KorSummary) or looks at a packet in
// someone else's buffer (PacketView), which is how the merge edits packets in place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "recording/byte_order.h"

enum KorStructureTag : uint16_t {
  kTagFileHeader = 1,
  kTagChannelHeader = 2,
  kTagTickStamped = 3,
  kTagStart = 4,
  kTagSummary = 5,
  kTagVersioned6 = 6,
  kTagVersioned7 = 7,
  kTagFilter = 8,
  kTagNine = 9,
  kTagTable = 10,
};

constexpr uint16_t kDataPacketBit = 0x8000;
constexpr size_t kPacketPrefixSize = 4;
constexpr uint16_t kMinPacketSize = 4;
constexpr uint16_t kMaxPacketSize = 16384;
// Whether a packet prefix's size field can be a packet's size: the merge fails on another size,
// the checker calls it damage, and the texts that state the range print these two constants.
constexpr bool IsValidPacketSize(uint16_t size) {
  return size >= kMinPacketSize && size <= kMaxPacketSize;
}
constexpr uint32_t kByteOrderMark = 0x04030201;
constexpr uint32_t kSummarySignature = 0x594D5553;  // "SUMY"
constexpr uint32_t kMaxChannels = 21;
constexpr uint32_t kMaxFileVersion = 1;

// A merge that fails ends its partial output with this trailer: a line break, then the line
// "FATAL ERROR: <error>". Where a packet would start, its bytes cannot: their size field would be
// 0x5441. The merge writes it, the checker recognises it; neither spells it out again.
constexpr std::string_view kFailedMergeTrailerStart = "\nFATAL ERROR: ";
// The trailer's line, without the line break before it.
constexpr std::string_view kFailedMergeLineStart = kFailedMergeTrailerStart.substr(1);

inline std::string FailedMergeTrailer(std::string_view error) {
  return std::string(kFailedMergeTrailerStart).append(error).append("\n");
}

// Which structures of a file carry data depends on the recorder release that wrote it (the
// header's release word, compared unsigned).
namespace release_rules {
// Bits 8-23 above this: written by a recorder release newer than this program knows.
constexpr uint32_t kReleaseMask = 0x00FFFF00;
constexpr uint32_t kNewestKnownRelease = 0x00010900;
// Above these: FILTER and versioned structures (tags 6-8), TABLE structures (tag 10).
constexpr uint32_t kLastReleaseWithoutFilterData = 1;
constexpr uint32_t kLastReleaseWithoutTableData = 4;

inline bool IsNewerThanKnown(uint32_t release) {
  return (release & kReleaseMask) > kNewestKnownRelease;
}
inline bool HasFilterData(uint32_t release) {
  return release > kLastReleaseWithoutFilterData;
}
inline bool HasTableData(uint32_t release) {
  return release > kLastReleaseWithoutTableData;
}
}  // namespace release_rules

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

  static constexpr size_t kSize = 7;

  static KorTimeStamp FromBytes(const uint8_t* bytes);
  void ToBytes(uint8_t* bytes) const;
  bool operator==(const KorTimeStamp&) const = default;
};
static_assert(sizeof(KorTimeStamp) == KorTimeStamp::kSize);

inline KorTimeStamp KorTimeStamp::FromBytes(const uint8_t* b) {
  return {b[0], b[1], b[2], b[3], b[4], b[5], static_cast<int8_t>(b[6])};
}

inline void KorTimeStamp::ToBytes(uint8_t* b) const {
  b[0] = year, b[1] = month, b[2] = day, b[3] = hour, b[4] = minute, b[5] = second;
  b[6] = static_cast<uint8_t>(daylightSaving);
}

// Typed little-endian access to the bytes of `Record` (which provides data()); for the field
// mixins below, which are all a caller sees of it.
template <class Record>
class FieldAccess {
 protected:
  const uint8_t* At(size_t offset) const {
    return static_cast<const Record*>(this)->data() + offset;
  }
  uint8_t* At(size_t offset) { return static_cast<Record*>(this)->data() + offset; }

  uint16_t U16(size_t offset) const { return byte_order::ReadU16(At(offset)); }
  uint32_t U32(size_t offset) const { return byte_order::ReadU32(At(offset)); }
  void SetU16(size_t offset, uint16_t value) { byte_order::WriteU16(At(offset), value); }
  void SetU32(size_t offset, uint32_t value) { byte_order::WriteU32(At(offset), value); }
  KorTimeStamp Stamp(size_t offset) const { return KorTimeStamp::FromBytes(At(offset)); }
  void SetStamp(size_t offset, const KorTimeStamp& time) { time.ToBytes(At(offset)); }

  // The NUL-terminated text of the field [offset, offset + width).
  std::string Text(size_t offset, size_t width) const {
    const uint8_t* begin = At(offset);
    size_t length = 0;
    while (length < width && begin[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(begin), length);
  }
  // Fills the field with `text`, cut to the width, and NULs after it.
  void SetText(size_t offset, size_t width, std::string_view text) {
    uint8_t* begin = At(offset);
    for (size_t i = 0; i < width; ++i)
      begin[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
  }
};

// A fixed-size record held as its bytes.
template <size_t N>
struct RecordBytes {
  static constexpr size_t kSize = N;
  std::array<uint8_t, N> bytes{};

  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
};

// The file header (512 bytes at offset 0).
//   0 char[4] magic "KOR2"         4 u32 byteOrder 0x04030201   8 u16 tag 1
//   12 u32 release (recorder software release; decides which structures carry data)
//   100 KorTimeStamp startTime     120 char[20] subjectId
//   140 u32 channelCount (<= 21)   144 u32 version (0 or 1)
template <class Record>
class FileHeaderFields : public FieldAccess<Record> {
  using A = FieldAccess<Record>;

 public:
  static constexpr size_t kMagicOffset = 0;
  static constexpr size_t kMagicWidth = 4;
  static constexpr size_t kByteOrderOffset = 4;
  static constexpr size_t kTagOffset = 8;
  static constexpr size_t kReleaseOffset = 12;
  static constexpr size_t kStartTimeOffset = 100;
  static constexpr size_t kSubjectIdOffset = 120;
  static constexpr size_t kSubjectIdWidth = 20;
  static constexpr size_t kChannelCountOffset = 140;
  static constexpr size_t kVersionOffset = 144;
  static constexpr std::string_view kMagic = "KOR2";

  // The four magic bytes, compared exactly (no terminator).
  std::string_view magic() const {
    return {reinterpret_cast<const char*>(A::At(kMagicOffset)), kMagicWidth};
  }
  bool HasMagic() const { return magic() == kMagic; }
  void setMagic(std::string_view magic) { A::SetText(kMagicOffset, kMagicWidth, magic); }
  uint32_t byteOrder() const { return A::U32(kByteOrderOffset); }
  void setByteOrder(uint32_t value) { A::SetU32(kByteOrderOffset, value); }
  uint16_t tag() const { return A::U16(kTagOffset); }
  void setTag(uint16_t value) { A::SetU16(kTagOffset, value); }
  uint32_t release() const { return A::U32(kReleaseOffset); }
  void setRelease(uint32_t value) { A::SetU32(kReleaseOffset, value); }
  KorTimeStamp startTime() const { return A::Stamp(kStartTimeOffset); }
  void setStartTime(const KorTimeStamp& time) { A::SetStamp(kStartTimeOffset, time); }
  std::string subjectId() const { return A::Text(kSubjectIdOffset, kSubjectIdWidth); }
  void setSubjectId(std::string_view id) { A::SetText(kSubjectIdOffset, kSubjectIdWidth, id); }
  uint32_t channelCount() const { return A::U32(kChannelCountOffset); }
  void setChannelCount(uint32_t count) { A::SetU32(kChannelCountOffset, count); }
  uint32_t version() const { return A::U32(kVersionOffset); }
  void setVersion(uint32_t value) { A::SetU32(kVersionOffset, value); }
};

// The 4-byte prefix of every packet: u16 tag, u16 size (the whole packet, prefix included).
template <class Record>
class PacketPrefixFields : public FieldAccess<Record> {
  using A = FieldAccess<Record>;

 public:
  static constexpr size_t kTagOffset = 0;
  static constexpr size_t kSizeOffset = 2;

  uint16_t tag() const { return A::U16(kTagOffset); }
  void setTag(uint16_t value) { A::SetU16(kTagOffset, value); }
  uint16_t size() const { return A::U16(kSizeOffset); }
  void setSize(uint16_t value) { A::SetU16(kSizeOffset, value); }
};

// A channel header (structure tag 2, 64 bytes).
//   0 u16 tag 2   2 u16 size 64   4 char[8] name   12 u32 sampleInterval (ms)
//   32 char[8] unit   40 u16 index (0x8000 | channel number 0-20; 0xFFFF = none)
//   44 u32 active (non-zero: the channel records)
template <class Record>
class ChannelHeaderFields : public PacketPrefixFields<Record> {
  using A = FieldAccess<Record>;

 public:
  static constexpr size_t kNameOffset = 4;
  static constexpr size_t kNameWidth = 8;
  static constexpr size_t kSampleIntervalOffset = 12;
  static constexpr size_t kUnitOffset = 32;
  static constexpr size_t kUnitWidth = 8;
  static constexpr size_t kIndexOffset = 40;
  static constexpr size_t kActiveOffset = 44;
  static constexpr uint16_t kNoIndex = 0xFFFF;
  // The end of the fields that the merge reads (name and index).
  static constexpr size_t kMergeFieldsEnd = kIndexOffset + 2;

  std::string name() const { return A::Text(kNameOffset, kNameWidth); }
  void setName(std::string_view name) { A::SetText(kNameOffset, kNameWidth, name); }
  uint32_t sampleInterval() const { return A::U32(kSampleIntervalOffset); }
  void setSampleInterval(uint32_t ms) { A::SetU32(kSampleIntervalOffset, ms); }
  std::string unit() const { return A::Text(kUnitOffset, kUnitWidth); }
  void setUnit(std::string_view unit) { A::SetText(kUnitOffset, kUnitWidth, unit); }
  uint16_t index() const { return A::U16(kIndexOffset); }
  void setIndex(uint16_t value) { A::SetU16(kIndexOffset, value); }
  uint32_t active() const { return A::U32(kActiveOffset); }
  void setActive(uint32_t value) { A::SetU32(kActiveOffset, value); }
};

// The summary packet (structure tag 5, 64 bytes); closes a segment and ends every file.
//   0 u16 tag 5   2 u16 size 64   4 u32 tick   8 KorTimeStamp stopTime
//   16 u32 epochCount   20 u32 eventCount   24 u32 auxCount
//   36 u32 startPacketOffset   40 u32 previousSummaryOffset (0: first summary of the file)
//   60 char[4] signature "SUMY"
template <class Record>
class SummaryFields : public PacketPrefixFields<Record> {
  using A = FieldAccess<Record>;

 public:
  static constexpr size_t kTickOffset = 4;
  static constexpr size_t kStopTimeOffset = 8;
  static constexpr size_t kEpochCountOffset = 16;
  static constexpr size_t kEventCountOffset = 20;
  static constexpr size_t kAuxCountOffset = 24;
  static constexpr size_t kStartPacketOffsetOffset = 36;
  static constexpr size_t kPreviousSummaryOffsetOffset = 40;
  static constexpr size_t kSignatureOffset = 60;
  static constexpr size_t kPacketSize = 64;

  uint32_t tick() const { return A::U32(kTickOffset); }
  void setTick(uint32_t value) { A::SetU32(kTickOffset, value); }
  KorTimeStamp stopTime() const { return A::Stamp(kStopTimeOffset); }
  void setStopTime(const KorTimeStamp& time) { A::SetStamp(kStopTimeOffset, time); }
  uint32_t epochCount() const { return A::U32(kEpochCountOffset); }
  void setEpochCount(uint32_t value) { A::SetU32(kEpochCountOffset, value); }
  uint32_t eventCount() const { return A::U32(kEventCountOffset); }
  void setEventCount(uint32_t value) { A::SetU32(kEventCountOffset, value); }
  uint32_t auxCount() const { return A::U32(kAuxCountOffset); }
  void setAuxCount(uint32_t value) { A::SetU32(kAuxCountOffset, value); }
  uint32_t startPacketOffset() const { return A::U32(kStartPacketOffsetOffset); }
  void setStartPacketOffset(uint32_t value) { A::SetU32(kStartPacketOffsetOffset, value); }
  uint32_t previousSummaryOffset() const { return A::U32(kPreviousSummaryOffsetOffset); }
  void setPreviousSummaryOffset(uint32_t value) { A::SetU32(kPreviousSummaryOffsetOffset, value); }
  uint32_t signature() const { return A::U32(kSignatureOffset); }
  void setSignature(uint32_t value) { A::SetU32(kSignatureOffset, value); }
};

// A start packet (structure tag 4; complete from 23 bytes, as a recorder writes it 24).
//   4 u32 tick at the start of the segment   8 u32 previousSummaryOffset (0: none)
//   16 KorTimeStamp startTime
template <class Record>
class StartPacketFields : public PacketPrefixFields<Record> {
  using A = FieldAccess<Record>;

 public:
  static constexpr size_t kTickOffset = 4;
  static constexpr size_t kPreviousSummaryOffsetOffset = 8;
  static constexpr size_t kStartTimeOffset = 16;
  static constexpr size_t kMinSize = kStartTimeOffset + KorTimeStamp::kSize;
  static constexpr size_t kRecordedSize = 24;

  uint32_t tick() const { return A::U32(kTickOffset); }
  void setTick(uint32_t value) { A::SetU32(kTickOffset, value); }
  uint32_t previousSummaryOffset() const { return A::U32(kPreviousSummaryOffsetOffset); }
  void setPreviousSummaryOffset(uint32_t value) { A::SetU32(kPreviousSummaryOffsetOffset, value); }
  KorTimeStamp startTime() const { return A::Stamp(kStartTimeOffset); }
  void setStartTime(const KorTimeStamp& time) { A::SetStamp(kStartTimeOffset, time); }
};

// A tick-stamped packet (structure tag 3; complete from 8 bytes): 4 u32 tick.
template <class Record>
class TickPacketFields : public PacketPrefixFields<Record> {
  using A = FieldAccess<Record>;

 public:
  static constexpr size_t kTickOffset = 4;
  static constexpr size_t kMinSize = kTickOffset + 4;

  uint32_t tick() const { return A::U32(kTickOffset); }
  void setTick(uint32_t value) { A::SetU32(kTickOffset, value); }
};

// A versioned structure (tags 6 and 7; complete from 6 bytes): 4 u16 structure version.
template <class Record>
class VersionedPacketFields : public PacketPrefixFields<Record> {
  using A = FieldAccess<Record>;

 public:
  static constexpr size_t kVersionOffset = 4;
  static constexpr size_t kMinSize = kVersionOffset + 2;
  static constexpr uint16_t kMaxVersion = 7;

  uint16_t structureVersion() const { return A::U16(kVersionOffset); }
  void setStructureVersion(uint16_t value) { A::SetU16(kVersionOffset, value); }
};

struct KorFileHeader : RecordBytes<512>, FileHeaderFields<KorFileHeader> {};
static_assert(sizeof(KorFileHeader) == 512);

struct KorChannelHeader : RecordBytes<64>, ChannelHeaderFields<KorChannelHeader> {};
static_assert(sizeof(KorChannelHeader) == 64);

struct KorSummary : RecordBytes<64>, SummaryFields<KorSummary> {};
static_assert(sizeof(KorSummary) == 64);
static_assert(KorSummary::kPacketSize == KorSummary::kSize);

struct KorPacketPrefix : RecordBytes<kPacketPrefixSize>, PacketPrefixFields<KorPacketPrefix> {};
static_assert(sizeof(KorPacketPrefix) == kPacketPrefixSize);

// A packet that lies in someone else's buffer, seen through the fields of its kind; `Byte` is
// uint8_t to edit it in place, const uint8_t to read it. The caller makes sure the packet is
// long enough for the fields it uses (the kMinSize constants).
template <template <class> class Fields, class Byte = uint8_t>
class PacketView : public Fields<PacketView<Fields, Byte>> {
 public:
  explicit PacketView(Byte* bytes) : bytes_(bytes) {}
  Byte* data() const { return bytes_; }

 private:
  Byte* bytes_;
};

using PacketPrefixView = PacketView<PacketPrefixFields, const uint8_t>;
using StartPacketView = PacketView<StartPacketFields>;
using TickPacketView = PacketView<TickPacketFields>;
using SummaryPacketView = PacketView<SummaryFields>;
using VersionedPacketView = PacketView<VersionedPacketFields, const uint8_t>;
// The same, to read a packet that is not to be changed.
using StartPacketReader = PacketView<StartPacketFields, const uint8_t>;
using TickPacketReader = PacketView<TickPacketFields, const uint8_t>;
using SummaryPacketReader = PacketView<SummaryFields, const uint8_t>;

// "Ends with its summary packet", the rule every recording meets, in its two halves: its last 64
// bytes carry the summary's signature (all that the reader looks at), and its last packet is a
// 64-byte summary packet. The merge demands both; the checker reports each as its own damage.
constexpr bool IsSummaryPacketFraming(uint16_t tag, uint16_t size) {
  return tag == kTagSummary && size == KorSummary::kSize;
}
inline bool HasSummarySignature(const uint8_t* last_64_bytes) {
  return SummaryPacketReader(last_64_bytes).signature() == kSummarySignature;
}
// Whether the complete packet at `packet` can end a recording.
inline bool IsClosingSummaryPacket(const uint8_t* packet) {
  const PacketPrefixView prefix(packet);
  return IsSummaryPacketFraming(prefix.tag(), prefix.size()) && HasSummarySignature(packet);
}

// The bytes that a tick-stamped, start or summary packet (`tag`) needs for the fields that a
// merge edits; a shorter one cannot be linked or aligned.
inline size_t ChainPacketMinSize(uint16_t tag) {
  if (tag == kTagTickStamped) return TickPacketReader::kMinSize;
  return tag == kTagStart ? StartPacketReader::kMinSize : KorSummary::kSize;
}
