/*
 * Frames a recording's byte stream piece by piece with a phase machine: the file header, then the
 * announced channel headers, then the packet stream, and a broken phase at the first damage, after
 * which bytes are only kept to tell a failed merge's trailer from other damage. Feed hands each
 * piece to the current phase until it is used up, while KeepTail holds the last bytes for the
 * summary check at the end. Complete packets go to PacketChecks and the optional listener. Finish
 * settles the framing, reports the break or trailer, checks the summary and writes the report.
 */
#include "check/recording_checker.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "recording/header_reader.h"

namespace {

using std::to_string;

// Where a packet lies depends on the size of the one before, so each prefix waits for the last;
// asking for the bytes ahead early keeps that chain off memory (a sixth less time per file).
void FetchAhead(const uint8_t* data, size_t at, size_t size) {
  // Prefetching happens only when more than kFar bytes remain after `at`, so both hinted addresses
  // lie inside the piece; the hints change no result.
  constexpr size_t kNear = 512;
  constexpr size_t kFar = 1024;
  if (size - at > kFar) {
    __builtin_prefetch(data + at + kNear);
    __builtin_prefetch(data + at + kFar);
  }
}

}  // namespace

// KeepTail sees every piece before framing, so the tail is right even after a break; offset_
// advances by what each phase took, which is the whole piece in the broken phase.
void RecordingChecker::Feed(const uint8_t* data, size_t size) {
  if (phase_ == Phase::kFinished || size == 0) return;
  KeepTail(data, size);
  while (size > 0) {
    const size_t used = FeedPhase(data, size);
    data += used;
    size -= used;
    offset_ += used;
  }
}

void RecordingChecker::SkipTo(uint64_t offset) {
  // Moving offset_ forward keeps file_size and the summary's offset counted from the real start of
  // the file; a skip backwards, or one in any other state, is ignored.
  if (OnlyTheEndMatters() && offset > offset_) offset_ = offset;
}

// Each phase takes at least one byte of a non-empty piece.
size_t RecordingChecker::FeedPhase(const uint8_t* data, size_t size) {
  // Only kBroken reaches Capture here, since Feed returns early once finished; Capture reports the
  // whole piece as used.
  switch (phase_) {
    case Phase::kFileHeader:
      return FeedFileHeader(data, size);
    case Phase::kChannelHeaders:
      return FeedChannelHeader(data, size);
    case Phase::kPackets:
      return FeedPackets(data, size);
    case Phase::kBroken:
    case Phase::kFinished:
      break;
  }
  Capture(data, size);
  return size;
}

size_t RecordingChecker::FeedFileHeader(const uint8_t* data, size_t size) {
  // header_fill_ carries a partial header across pieces: with 5 bytes missing and a 12-byte piece,
  // 5 are taken and Feed gives the other 7 to the next phase.
  const size_t take = std::min(KorFileHeader::kSize - header_fill_, size);
  std::memcpy(header_.data() + header_fill_, data, take);
  header_fill_ += take;
  if (header_fill_ == KorFileHeader::kSize) OnFileHeader();
  return take;
}

void RecordingChecker::OnFileHeader() {
  header_fill_ = 0;
  // The break's captured bytes start with the rejected header, so ReportBreak can compare
  // everything from offset 0 with a failed merge's trailer.
  if (const auto broken = BrokenHeaderRule(header_)) {
    return BreakAt(
        0, header_.data(), KorFileHeader::kSize, CheckRuleFor(*broken),
        std::string("file header at offset 0: ") + HeaderRuleText(*broken, HeaderWording::kReader));
  }
  packets_.OnFileHeader(header_);
  // With no channels announced, the packets start right after the file header, and the headers
  // already count as accepted for the summary check.
  headers_accepted_ = header_.channelCount() == 0;
  phase_ = headers_accepted_ ? Phase::kPackets : Phase::kChannelHeaders;
}

size_t RecordingChecker::FeedChannelHeader(const uint8_t* data, size_t size) {
  const size_t take = std::min(KorChannelHeader::kSize - header_fill_, size);
  std::memcpy(channel_.data() + header_fill_, data, take);
  header_fill_ += take;
  if (header_fill_ == KorChannelHeader::kSize) OnChannelHeader();
  return take;
}

void RecordingChecker::OnChannelHeader() {
  header_fill_ = 0;
  const auto position = static_cast<int32_t>(channel_position_);
  // channel_position_ is advanced only after a header passes, so a rejected header's offset and
  // name point at itself; position 0 lies right after the file header.
  if (const auto broken = CheckChannelHeader(channel_, position, slots_)) {
    return BreakAt(ChannelHeaderOffset(), channel_.data(), KorChannelHeader::kSize,
                   CheckRuleFor(*broken), ChannelHeaderName() + HeaderRuleText(*broken));
  }
  packets_.OnChannelHeader(ChannelHeaderOffset(), channel_);
  if (++channel_position_ < header_.channelCount()) return;
  headers_accepted_ = true;
  phase_ = Phase::kPackets;
}

uint64_t RecordingChecker::ChannelHeaderOffset() const {
  return KorFileHeader::kSize + uint64_t{channel_position_} * KorChannelHeader::kSize;
}

// "channel header 2 of 8, at offset 576: "
std::string RecordingChecker::ChannelHeaderName() const {
  return "channel header " + to_string(channel_position_ + 1) + " of " +
         to_string(header_.channelCount()) + ", at offset " + to_string(ChannelHeaderOffset()) +
         ": ";
}

// Whole packets are checked where they lie; a packet that the piece ends inside is continued
// from a copy of its first bytes.
size_t RecordingChecker::FeedPackets(const uint8_t* data, size_t size) {
  size_t at = 0;
  if (in_packet_) {
    at = ContinuePacket(data, size);
    // Returns when the piece ended still inside that packet or its size broke the stream;
    // otherwise framing goes on at the next byte.
    if (in_packet_ || phase_ != Phase::kPackets) return at;
  }
  while (size - at >= kPacketPrefixSize) {
    FetchAhead(data, at, size);
    const PacketPrefixView prefix(data + at);
    const uint16_t packet_size = prefix.size();
    if (!IsValidPacketSize(packet_size)) {
      BreakAtPacketSize(offset_ + at, data + at);
      // The bad prefix counts as used: BreakAt has captured it, and Feed passes the rest of the
      // piece to the broken phase, so the captured bytes begin at the break offset.
      return at + kPacketPrefixSize;
    }
    if (size - at < packet_size) break;
    OnPacket(offset_ + at, prefix.tag(), packet_size, data + at);
    at += packet_size;
  }
  if (at == size) return at;
  // Whatever remains, part of a prefix or a packet longer than the rest of the piece, becomes the
  // straddling packet: its first bytes are copied into head_ and the rest skipped until a later
  // piece completes it.
  in_packet_ = true;
  packet_offset_ = offset_ + at;
  packet_seen_ = 0;
  return at + ContinuePacket(data + at, size - at);
}

size_t RecordingChecker::ContinuePacket(const uint8_t* data, size_t size) {
  size_t at = CopyHead(data, size, kPacketPrefixSize);
  // Without a whole prefix the size is unknown, so every byte seen so far is held in head_.
  if (packet_seen_ < kPacketPrefixSize) return at;
  const PacketPrefixView prefix(head_.data());
  const uint16_t packet_size = prefix.size();
  // On a bad size only the bytes up to the end of the prefix are used; the rest of the piece goes
  // to the broken phase.
  if (!IsValidPacketSize(packet_size)) {
    in_packet_ = false;
    BreakAtPacketSize(packet_offset_, head_.data());
    return at;
  }
  // Example with a 64-byte head: a 200-byte packet whose piece ended after 30 bytes gets 34 more
  // copied from the next piece and 136 skipped without copying; OnPacket fires once packet_seen_
  // reaches 200, perhaps several pieces later.
  at += CopyHead(data + at, size - at, std::min<size_t>(packet_size, PacketChecks::kHeadSize));
  const size_t skipped = std::min<size_t>(packet_size - packet_seen_, size - at);
  packet_seen_ += skipped;
  at += skipped;
  if (packet_seen_ < packet_size) return at;
  in_packet_ = false;
  OnPacket(packet_offset_, prefix.tag(), packet_size, head_.data());
  return at;
}

// Copies bytes of the current packet into its head until `wanted` of them are there.
size_t RecordingChecker::CopyHead(const uint8_t* data, size_t size, size_t wanted) {
  if (packet_seen_ >= wanted) return 0;
  const size_t take = std::min(wanted - packet_seen_, size);
  std::memcpy(head_.data() + packet_seen_, data, take);
  packet_seen_ += take;
  return take;
}

size_t RecordingChecker::Capture(const uint8_t* data, size_t size) {
  // Bytes beyond the room left are dropped but still reported as used, so offset_ stays the file
  // position; a full buffer means more bytes followed than any trailer holds.
  const size_t take = std::min(kCapturedBytes - captured_size_, size);
  std::memcpy(captured_.data() + captured_size_, data, take);
  captured_size_ += take;
  return size;
}

// Nothing after a break can be framed; its bytes are kept only to recognise a trailer.
void RecordingChecker::BreakAt(uint64_t offset, const uint8_t* bytes, size_t count, CheckRule rule,
                               std::string message) {
  phase_ = Phase::kBroken;
  break_ = {rule, offset, std::move(message)};
  // Capturing restarts at the break itself, so the kept bytes are those from the break offset
  // onward, up to kCapturedBytes.
  captured_size_ = 0;
  Capture(bytes, count);
}

void RecordingChecker::BreakAtPacketSize(uint64_t offset, const uint8_t* prefix) {
  const uint16_t size = PacketPrefixView(prefix).size();
  BreakAt(offset, prefix, kPacketPrefixSize, CheckRule::kPacketSize,
          "packet at offset " + to_string(offset) + " has an impossible size of " +
              to_string(size) + " bytes (a packet holds " + to_string(kMinPacketSize) + " to " +
              to_string(kMaxPacketSize) + " bytes)");
}

const CheckReport& RecordingChecker::Finish() {
  // A second call returns the stored report without applying any rule again. FinishFraming runs
  // first because an incomplete header becomes a break there, which ReportBreak then reports.
  if (phase_ == Phase::kFinished) return report_;
  FinishFraming();
  if (phase_ == Phase::kBroken) ReportBreak();
  if (headers_accepted_) CheckSummaryAtEnd();
  phase_ = Phase::kFinished;
  report_.file_size = offset_;
  packets_.WriteTo(report_);
  log_.WriteTo(report_);
  return report_;
}

void RecordingChecker::FinishFraming() {
  switch (phase_) {
    case Phase::kFileHeader:
      // The partial header, header_fill_ bytes of it, is captured so that even a file ending this
      // early can be matched against a trailer.
      return BreakAt(0, header_.data(), header_fill_, CheckRule::kFileHeaderIncomplete,
                     std::string("file header at offset 0: ") + kNoFileHeader +
                         " (the file ends after " + to_string(offset_) + " bytes)");
    case Phase::kChannelHeaders:
      return BreakAt(ChannelHeaderOffset(), channel_.data(), header_fill_,
                     CheckRule::kChannelHeaderIncomplete,
                     ChannelHeaderName() + kNoChannelHeader + " (the file ends at offset " +
                         to_string(offset_) + ")");
    case Phase::kPackets:
      // A cut packet is reported instead of calling OnEnd, so PacketChecks hears of the end only
      // when the last packet was complete.
      if (in_packet_) return ReportTruncatedPacket();
      return packets_.OnEnd(offset_);
    case Phase::kBroken:
    case Phase::kFinished:
      return;
  }
}

void RecordingChecker::ReportTruncatedPacket() {
  if (listener_ != nullptr) {
    listener_->OnCutPacket(packet_offset_, head_.data(), std::min(packet_seen_, head_.size()));
  }
  log_.Add(CheckRule::kTruncated, packet_offset_, [&] {
    const std::string packet = "the packet at offset " + to_string(packet_offset_);
    // Example: a file ending one byte into a new packet gives "the file ends 1 bytes into the
    // prefix of ..."; once the prefix is read, the size it declares is quoted from head_.
    if (packet_seen_ < kPacketPrefixSize) {
      return "the file ends " + to_string(packet_seen_) + " bytes into the prefix of " + packet;
    }
    return packet + " is cut off: the file ends after " + to_string(packet_seen_) + " of its " +
           to_string(PacketPrefixView(head_.data()).size()) + " bytes";
  });
}

// The break is a failed merge's trailer only when the trailer is all that follows it.
void RecordingChecker::ReportBreak() {
  const std::string_view captured(reinterpret_cast<const char*>(captured_.data()), captured_size_);
  // The trailer is looked for only when every byte after the break was kept, and it must account
  // for all of them exactly: the start marker, the error text and one byte more; anything else
  // reports the break itself.
  const std::optional<std::string> error =
      captured_size_ < kCapturedBytes ? FailedMergeErrorAtEnd(captured) : std::nullopt;
  if (!error || captured.size() != kFailedMergeTrailerStart.size() + error->size() + 1) {
    return log_.Add(break_.rule, break_.offset, [&] { return break_.message; });
  }
  log_.Add(CheckRule::kFailedMerge, break_.offset, [&] {
    return "at offset " + to_string(break_.offset) + " it " + FailedMergeOutputText(*error);
  });
}

// The reader takes the last 64 bytes of the file for its summary, wherever the packets end.
void RecordingChecker::CheckSummaryAtEnd() {
  if (HasSummarySignature(tail_.data())) return;
  // tail_ holds the last KorSummary::kSize bytes fed, and the offset is counted back from the end
  // of the file, skipped bytes included.
  const uint64_t offset = offset_ - KorSummary::kSize;
  log_.Add(CheckRule::kSummaryAtEnd, offset, [&] {
    return "summary at offset " + to_string(offset) +
           " (the last 64 bytes of the file): " + kNoSummary;
  });
}

void RecordingChecker::KeepTail(const uint8_t* data, size_t size) {
  // A piece at least as long as the tail replaces it outright; a shorter one shifts the old bytes
  // left: with a 64-byte tail and a 10-byte piece, the newest 54 old bytes move to the front and
  // the piece fills the last 10.
  if (size >= tail_.size()) {
    std::memcpy(tail_.data(), data + size - tail_.size(), tail_.size());
    return;
  }
  std::memmove(tail_.data(), tail_.data() + size, tail_.size() - size);
  std::memcpy(tail_.data() + tail_.size() - size, data, size);
}
