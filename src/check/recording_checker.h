#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "check/check_report.h"
#include "check/check_rules.h"
#include "check/failed_merge_output.h"
#include "check/finding_log.h"
#include "check/packet_checks.h"
#include "platform/page_aligned_buffer.h"
#include "recording/header_rules.h"
#include "recording/records.h"

namespace platform {
class FileSystem;
}  // namespace platform

// Hears every complete packet of the stream after the channel headers that follow the file
// header, in file order, as the checker frames it: for callers that need the framing without
// deciding it again.
class PacketListener {
 public:
  virtual ~PacketListener() = default;
  // `head` holds the packet's first min(size, 64) bytes.
  virtual void OnPacket(uint64_t offset, uint16_t tag, uint16_t size, const uint8_t* head) = 0;
  // The file ended inside the packet at `offset`: `head` holds its first `length` bytes that the
  // file has (at most 64).
  virtual void OnCutPacket(uint64_t /*offset*/, const uint8_t* /*head*/, size_t /*length*/) {}
};

// Checks a whole recording as its bytes arrive, in pieces of any size; the same bytes give the
// same report however they are split. Damage: anything the reader rejects (in its words), a
// packet of impossible size, a file that ends inside a packet or not with its summary packet,
// more channel headers than the header announces, segment links that name the wrong place, and
// the trailer of a failed merge. Remarks: what a valid recording may hold (see PacketChecks).
// How the segment links are judged, `links` says (see LinkRule).
//
// A push parser in constant memory: it keeps at most the first 64 bytes of a packet that
// straddles two pieces, and nothing is allocated per packet.
class RecordingChecker {
 public:
  explicit RecordingChecker(LinkRule links = LinkRule::kTolerant) : packets_(log_, links) {}
  RecordingChecker(const RecordingChecker&) = delete;
  RecordingChecker& operator=(const RecordingChecker&) = delete;

  // The next bytes of the file. Ignored after Finish.
  void Feed(const uint8_t* data, size_t size);
  // The file ended: applies the rules on its end and gives the report (the same one again when
  // called twice).
  const CheckReport& Finish();
  // Whether damage has been found so far.
  bool Damaged() const { return log_.HasDamage() || phase_ == Phase::kBroken; }
  // Set before the first Feed; null: nobody listens.
  void Listen(PacketListener* listener) { listener_ = listener; }
  // Whether the bytes from here on can only matter through the last 64 bytes of the file: the
  // packet stream broke, and what is kept of the bytes after the break is complete.
  bool OnlyTheEndMatters() const {
    return phase_ == Phase::kBroken && captured_size_ == kCapturedBytes;
  }
  // Goes on at `offset` without the bytes before it; only when OnlyTheEndMatters.
  void SkipTo(uint64_t offset);

 private:
  enum class Phase { kFileHeader, kChannelHeaders, kPackets, kBroken, kFinished };
  // The damage that stopped the reading; reported once it is clear whether the bytes from its
  // offset are the trailer of a failed merge instead.
  struct Break {
    CheckRule rule = CheckRule::kPacketSize;
    uint64_t offset = 0;
    std::string message;
  };
  // One byte more than the longest trailer: fewer captured are every byte after the break.
  static constexpr size_t kCapturedBytes = kFailedMergeEndingSize + 1;

  size_t FeedPhase(const uint8_t* data, size_t size);
  size_t FeedFileHeader(const uint8_t* data, size_t size);
  size_t FeedChannelHeader(const uint8_t* data, size_t size);
  size_t FeedPackets(const uint8_t* data, size_t size);
  size_t ContinuePacket(const uint8_t* data, size_t size);
  size_t CopyHead(const uint8_t* data, size_t size, size_t wanted);
  size_t Capture(const uint8_t* data, size_t size);
  void OnFileHeader();
  void OnChannelHeader();
  uint64_t ChannelHeaderOffset() const;
  std::string ChannelHeaderName() const;
  void BreakAt(uint64_t offset, const uint8_t* bytes, size_t count, CheckRule rule,
               std::string message);
  void BreakAtPacketSize(uint64_t offset, const uint8_t* prefix);
  void FinishFraming();
  void ReportTruncatedPacket();
  void ReportBreak();
  void CheckSummaryAtEnd();
  void KeepTail(const uint8_t* data, size_t size);
  void OnPacket(uint64_t offset, uint16_t tag, uint16_t size, const uint8_t* head) {
    packets_.OnPacket(offset, tag, size, head);
    if (listener_ != nullptr) listener_->OnPacket(offset, tag, size, head);
  }

  FindingLog log_;
  PacketChecks packets_;
  Phase phase_ = Phase::kFileHeader;
  uint64_t offset_ = 0;  // of the next byte fed
  KorFileHeader header_;
  KorChannelHeader channel_;
  size_t header_fill_ = 0;  // bytes of the file header or channel header read so far
  uint32_t channel_position_ = 0;
  ChannelSlots slots_ = EmptyChannelSlots();
  bool headers_accepted_ = false;  // the file header and channel headers pass the reader
  // A packet that a piece ended inside: its offset, bytes seen, and its first bytes.
  bool in_packet_ = false;
  uint64_t packet_offset_ = 0;
  size_t packet_seen_ = 0;
  std::array<uint8_t, PacketChecks::kHeadSize> head_{};
  Break break_;
  std::array<uint8_t, kCapturedBytes> captured_{};
  size_t captured_size_ = 0;
  std::array<uint8_t, KorSummary::kSize> tail_{};  // the last bytes fed, where the reader looks
  CheckReport report_;
  PacketListener* listener_ = nullptr;
};

// Reads the file at `path` through `file_system`, front to back through one buffer of
// `buffer_size` bytes, and checks it. A file that cannot be opened or read to its end gives a
// report with readable false and the platform's text.
inline constexpr size_t kCheckBufferSize = platform::kStreamBufferSize;
CheckReport CheckRecordingFile(const std::string& path, platform::FileSystem& file_system,
                               size_t buffer_size = kCheckBufferSize);
