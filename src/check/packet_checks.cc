/*
 * Judges each packet of the stream as the checker reads it. The file header and channel headers
 * set the release, the announced channel count and the channels that data packets may name. Each
 * packet is then counted by kind and reported when a merge would drop it or when it comes before
 * the first start packet. Ticks are compared with the previous one, start and summary packets go
 * on to the chain checks, OnEnd judges the last packet, and WriteTo adds segments and packet
 * counts to the report.
 */
#include "check/packet_checks.h"

#include <string>

#include "check/check_rules.h"
#include "check/finding_log.h"

namespace {

using std::to_string;

// Every message names its packet and offset the same way, for example "start packet at offset
// 128".
std::string At(const char* what, uint64_t offset) {
  return std::string(what) + " at offset " + to_string(offset);
}

// Tags without a name of their own show as "tag-N structure", with N in decimal.
std::string StructureAt(uint16_t tag, uint64_t offset) {
  switch (tag) {
    case kTagTickStamped:
      return At("tick-stamped packet", offset);
    case kTagStart:
      return At("start packet", offset);
    case kTagSummary:
      return At("summary packet", offset);
    case kTagFilter:
      return At("FILTER packet", offset);
    case kTagTable:
      return At("TABLE packet", offset);
    default:
      return "tag-" + to_string(tag) + " structure at offset " + to_string(offset);
  }
}

bool IsVersionedTag(uint16_t tag) {
  return tag == kTagVersioned6 || tag == kTagVersioned7;
}

// The file header's tag met inside the stream counts as a second header, because the file header
// itself is not counted.
PacketKind KindOfStructure(uint16_t tag) {
  switch (tag) {
    case kTagFileHeader:
      return PacketKind::kSecondHeader;
    case kTagTickStamped:
      return PacketKind::kTickStamped;
    case kTagStart:
      return PacketKind::kStart;
    case kTagSummary:
      return PacketKind::kSummary;
    case kTagVersioned6:
    case kTagVersioned7:
      return PacketKind::kVersioned;
    case kTagFilter:
      return PacketKind::kFilter;
    case kTagNine:
      return PacketKind::kTagNine;
    case kTagTable:
      return PacketKind::kTable;
    default:
      return PacketKind::kUnknown;
  }
}

}  // namespace

// release_ and channel_count_ feed the release-dependent drops and the channel-count message, so
// they must be set before the packets are judged.
void PacketChecks::OnFileHeader(const KorFileHeader& header) {
  release_ = header.release();
  channel_count_ = header.channelCount();
}

void PacketChecks::OnChannelHeader(uint64_t offset, const KorChannelHeader& channel) {
  Count(PacketKind::kChannelHeader);
  // A merge chooses channels by name: it cannot merge either of two channels of one name.
  const std::string name = channel.name();
  // Only the first earlier header of the same name is named in the message; every header is still
  // recorded, so a third one of that name is reported against the first.
  for (const auto& earlier : channel_names_) {
    if (earlier.first != name) continue;
    log_.Add(CheckRule::kRepeatedChannelName, offset, [&] {
      return At("channel header", offset) + " names its channel \"" + name +
             "\", as the channel header at offset " + to_string(earlier.second) +
             " does; a merge cannot merge a channel of that name";
    });
    break;
  }
  channel_names_.emplace_back(name, offset);
  // The reader accepted the header, so its channel number is below kMaxChannels.
  if (channel.index() & kDataPacketBit) data_channels_[channel.index() & ~kDataPacketBit] = true;
}

// A data packet ends the run of channel headers after the file header, so a later channel header
// counts as a drop, not as one more than counted.
void PacketChecks::OnDataPacket(uint64_t offset, uint16_t tag, uint16_t size) {
  Count(PacketKind::kData);
  in_channel_headers_ = false;
  if (!chain_.Started()) BeforeFirstStart(offset, tag);
  const uint16_t channel = tag & ~kDataPacketBit;
  // A channel number at or above kMaxChannels is never looked up in data_channels_ and counts as
  // unnamed.
  const bool named = channel < kMaxChannels && data_channels_[channel];
  // One file alone: every channel it names counts as merged.
  if (const auto drop = DataPacketDrop(tag, size, named, true)) {
    ReportDrop(*drop, offset, tag, size, nullptr);
  }
}

// Start and summary packets are left out of before-first-start: a start packet cannot come before
// itself, and a summary without a start is remarked on by the chain.
void PacketChecks::OnStructure(uint64_t offset, uint16_t tag, uint16_t size, const uint8_t* head) {
  if (tag == kTagChannelHeader) return OnStreamChannelHeader(offset);
  in_channel_headers_ = false;
  if (tag != kTagStart && tag != kTagSummary && !chain_.Started()) BeforeFirstStart(offset, tag);
  Count(KindOfStructure(tag));
  // One file alone is the first file of its merge.
  if (const auto drop = StructureDrop(tag, size, head, release_, true)) {
    return ReportDrop(*drop, offset, tag, size, head);
  }
  if (tag == kTagTickStamped) return OnTick(offset, TickPacketReader(head).tick());
  if (tag == kTagStart) {
    // A start or summary packet's tick joins the same sequence as the tick-stamped packets before
    // the chain sees the packet.
    OnTick(offset, StartPacketReader(head).tick());
    return chain_.OnStart(offset, StartPacketReader(head));
  }
  if (tag == kTagSummary) {
    OnTick(offset, SummaryPacketReader(head).tick());
    chain_.OnSummary(offset, SummaryPacketReader(head));
  }
}

void PacketChecks::OnStreamChannelHeader(uint64_t offset) {
  Count(PacketKind::kChannelHeader);
  // While in_channel_headers_ still holds, this header is one more than channelCount announced,
  // which is damage; after any other packet it is a drop instead.
  if (in_channel_headers_) {
    // Still in the run after the file header: the header counted fewer than there are.
    return log_.Add(CheckRule::kMoreChannelHeadersThanCounted, offset, [&] {
      return At("channel header", offset) + " follows the " + to_string(channel_count_) +
             " channel headers that the file header's channelCount announces";
    });
  }
  if (!chain_.Started()) BeforeFirstStart(offset, kTagChannelHeader);
  ReportDrop(DropKind::kChannelHeader, offset, kTagChannelHeader, 0, nullptr);
}

void PacketChecks::ReportDrop(DropKind kind, uint64_t offset, uint16_t tag, uint16_t size,
                              const uint8_t* head) {
  log_.Add(CheckRuleFor(kind), offset, [&] { return DropMessage(kind, offset, tag, size, head); });
}

std::string PacketChecks::DropMessage(DropKind kind, uint64_t offset, uint16_t tag, uint16_t size,
                                      const uint8_t* head) const {
  // Tag-9 packets get their own wording; every other kind gets its cause followed by the words
  // that a merge drops it.
  if (kind == DropKind::kTagNine) return At("tag-9 packet", offset) + "; a merge never carries it";
  return DropCause(kind, offset, tag, size, head) + "; a merge drops it";
}

std::string PacketChecks::DropCause(DropKind kind, uint64_t offset, uint16_t tag, uint16_t size,
                                    const uint8_t* head) const {
  switch (kind) {
    case DropKind::kDataChannelRange:
      return At("data packet", offset) + " is of channel " + to_string(tag & ~kDataPacketBit) +
             " (tag " + TagText(tag) + "), above the last channel, " + to_string(kMaxChannels - 1);
    case DropKind::kDataNoChannelHeader:
      return At("data packet", offset) + " (tag " + TagText(tag) +
             ") is of a channel that no channel header of the file names";
    case DropKind::kDataOddSize:
      return At("data packet", offset) + " has an odd size (" + to_string(size) +
             " bytes) for 16-bit samples";
    case DropKind::kSecondHeader:
      return At("file header (tag 1)", offset) + " inside the packet stream";
    case DropKind::kChannelHeader:
      return At("channel header", offset) + " lies inside the packet stream";
    // The release bound depends on the tag: TABLE packets use kLastReleaseWithoutTableData, and
    // versioned and FILTER packets use kLastReleaseWithoutFilterData.
    case DropKind::kVersionedRelease:
    case DropKind::kFilterRelease:
    case DropKind::kTableRelease:
      return StructureAt(tag, offset) + " carries no data in release " + to_string(release_) +
             " (it needs a release above " +
             to_string(tag == kTagTable ? release_rules::kLastReleaseWithoutTableData
                                        : release_rules::kLastReleaseWithoutFilterData) +
             ")";
    // Versioned packets are measured against the size of their version field, and other packets
    // against ChainPacketMinSize for their tag.
    case DropKind::kTooShort:
      return StructureAt(tag, offset) + " is too short for its " +
             (IsVersionedTag(tag) ? "version" : "fields") + " (" + to_string(size) +
             " bytes, needs " +
             to_string(IsVersionedTag(tag) ? VersionedPacketView::kMinSize
                                           : ChainPacketMinSize(tag)) +
             ")";
    case DropKind::kStructureVersion:
      return StructureAt(tag, offset) + " has version " +
             to_string(VersionedPacketView(head).structureVersion()) + ", above " +
             to_string(VersionedPacketView::kMaxVersion);
    default:
      return At("packet", offset) + " has an unknown structure tag, " + to_string(tag);
  }
}

// Ticks count milliseconds modulo 2^32: a step of less than half the range back is backwards.
void PacketChecks::OnTick(uint64_t offset, uint32_t tick) {
  // Subtracting as unsigned and reading the result as signed allows for the wrap: last 4294967290
  // and tick 5 give 11, forward; last 100 and tick 90 give -10, backwards.
  if (has_tick_ && static_cast<int32_t>(tick - last_tick_) < 0) {
    log_.Add(CheckRule::kTicksBackwards, offset, [&] {
      return "tick " + to_string(tick) + " of the packet at offset " + to_string(offset) +
             " is before tick " + to_string(last_tick_) + " of the packet at offset " +
             to_string(last_tick_offset_);
    });
  }
  // Updated even after a backwards step, so each tick is compared only with the one just before
  // it.
  has_tick_ = true;
  last_tick_ = tick;
  last_tick_offset_ = offset;
}

void PacketChecks::BeforeFirstStart(uint64_t offset, uint16_t tag) {
  log_.Add(CheckRule::kBeforeFirstStart, offset, [&] {
    return At("packet", offset) + " (tag " + TagText(tag) + ") comes before the first start packet";
  });
}

// A last_offset_ of 0, the file header's offset, is read as no packet after the headers, and the
// finding is placed at the end offset.
void PacketChecks::OnEnd(uint64_t end) {
  if (last_offset_ == 0) {
    return log_.Add(CheckRule::kLastPacket, end, [&] {
      return "no packet follows the headers: the file ends at offset " + to_string(end) +
             " without a summary packet";
    });
  }
  // A file whose last packet has a summary's framing passes; anything else is damage at that
  // packet's offset.
  if (IsSummaryPacketFraming(last_tag_, last_size_)) return;
  log_.Add(CheckRule::kLastPacket, last_offset_, [&] {
    return "the last packet, at offset " + to_string(last_offset_) +
           ", is not a 64-byte summary packet (tag " + TagText(last_tag_) + ", " +
           to_string(last_size_) + " bytes)";
  });
}

// Fills in only the segments and the packet counts; the findings come from the FindingLog.
void PacketChecks::WriteTo(CheckReport& report) {
  chain_.WriteTo(report);
  report.packets = packets_;
}
