#include "check/packet_checks.h"

#include <string>

#include "check/check_rules.h"
#include "check/finding_log.h"

namespace {

using std::to_string;

std::string At(const char* what, uint64_t offset) {
  return std::string(what) + " at offset " + to_string(offset);
}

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

}  // namespace

void PacketChecks::OnFileHeader(const KorFileHeader& header) {
  release_ = header.release();
  channel_count_ = header.channelCount();
}

void PacketChecks::OnChannelHeader(const KorChannelHeader& channel) {
  Count(PacketKind::kChannelHeader);
  // The reader accepted the header, so its channel number is below kMaxChannels.
  if (channel.index() & kDataPacketBit) data_channels_[channel.index() & ~kDataPacketBit] = true;
}

void PacketChecks::OnDataPacket(uint64_t offset, uint16_t tag, uint16_t size) {
  Count(PacketKind::kData);
  in_channel_headers_ = false;
  if (!chain_.Started()) BeforeFirstStart(offset, tag);
  const uint16_t channel = tag & ~kDataPacketBit;
  if (channel >= kMaxChannels) {
    return log_.Add(CheckRule::kDropDataChannelRange, offset, [&] {
      return At("data packet", offset) + " is of channel " + to_string(channel) + " (tag " +
             TagText(tag) + "), above the last channel, 20; a merge drops it";
    });
  }
  if (!data_channels_[channel]) {
    return log_.Add(CheckRule::kDropDataNoHeader, offset, [&] {
      return At("data packet", offset) + " (tag " + TagText(tag) +
             ") is of a channel that no channel header of the file names; a merge drops it";
    });
  }
  if (size % 2 != 0) {
    log_.Add(CheckRule::kDropDataOddSize, offset, [&] {
      return At("data packet", offset) + " has an odd size (" + to_string(size) +
             " bytes) for 16-bit samples; a merge drops it";
    });
  }
}

void PacketChecks::OnStructure(uint64_t offset, uint16_t tag, uint16_t size, const uint8_t* head) {
  if (tag == kTagChannelHeader) return OnStreamChannelHeader(offset);
  in_channel_headers_ = false;
  if (tag != kTagStart && tag != kTagSummary && !chain_.Started()) BeforeFirstStart(offset, tag);
  switch (tag) {
    case kTagFileHeader:
      Count(PacketKind::kSecondHeader);
      return log_.Add(CheckRule::kDropSecondHeader, offset, [&] {
        return At("file header (tag 1)", offset) + " inside the packet stream; a merge drops it";
      });
    case kTagTickStamped:
    case kTagStart:
    case kTagSummary:
      return OnChainPacket(offset, tag, size, head);
    case kTagVersioned6:
    case kTagVersioned7:
      return OnVersioned(offset, tag, size, head);
    case kTagFilter:
      Count(PacketKind::kFilter);
      return DropForRelease(offset, tag, release_rules::HasFilterData(release_));
    case kTagNine:
      Count(PacketKind::kTagNine);
      return log_.Add(CheckRule::kDropTagNine, offset,
                      [&] { return At("tag-9 packet", offset) + "; a merge never carries it"; });
    case kTagTable:
      Count(PacketKind::kTable);
      return DropForRelease(offset, tag, release_rules::HasTableData(release_));
    default:
      Count(PacketKind::kUnknown);
      return log_.Add(CheckRule::kDropUnknownTag, offset, [&] {
        return At("packet", offset) + " has an unknown structure tag, " + to_string(tag) +
               "; a merge drops it";
      });
  }
}

void PacketChecks::OnStreamChannelHeader(uint64_t offset) {
  Count(PacketKind::kChannelHeader);
  if (in_channel_headers_) {
    // Still in the run after the file header: the header counted fewer than there are.
    return log_.Add(CheckRule::kMoreChannelHeadersThanCounted, offset, [&] {
      return At("channel header", offset) + " follows the " + to_string(channel_count_) +
             " channel headers that the file header's channelCount announces";
    });
  }
  if (!chain_.Started()) BeforeFirstStart(offset, kTagChannelHeader);
  log_.Add(CheckRule::kDropChannelHeader, offset, [&] {
    return At("channel header", offset) + " lies inside the packet stream; a merge drops it";
  });
}

// Tags 6 and 7, as a merge treats them: the release first, then the length, then the version.
void PacketChecks::OnVersioned(uint64_t offset, uint16_t tag, uint16_t size, const uint8_t* head) {
  Count(PacketKind::kVersioned);
  if (!release_rules::HasFilterData(release_)) return DropForRelease(offset, tag, false);
  if (size < VersionedPacketView::kMinSize) {
    return log_.Add(CheckRule::kDropTooShort, offset, [&] {
      return StructureAt(tag, offset) + " is too short for its version (" + to_string(size) +
             " bytes, needs " + to_string(VersionedPacketView::kMinSize) + "); a merge drops it";
    });
  }
  const uint16_t version = VersionedPacketView(head).structureVersion();
  if (version <= VersionedPacketView::kMaxVersion) return;
  log_.Add(CheckRule::kDropStructureVersion, offset, [&] {
    return StructureAt(tag, offset) + " has version " + to_string(version) + ", above " +
           to_string(VersionedPacketView::kMaxVersion) + "; a merge drops it";
  });
}

void PacketChecks::DropForRelease(uint64_t offset, uint16_t tag, bool valid) {
  if (valid) return;
  const bool table = tag == kTagTable;
  const CheckRule rule = table               ? CheckRule::kDropTableRelease
                         : tag == kTagFilter ? CheckRule::kDropFilterRelease
                                             : CheckRule::kDropVersionedRelease;
  const uint32_t last_without = table ? release_rules::kLastReleaseWithoutTableData
                                      : release_rules::kLastReleaseWithoutFilterData;
  log_.Add(rule, offset, [&] {
    return StructureAt(tag, offset) + " carries no data in release " + to_string(release_) +
           " (it needs a release above " + to_string(last_without) + "); a merge drops it";
  });
}

void PacketChecks::OnChainPacket(uint64_t offset, uint16_t tag, uint16_t size,
                                 const uint8_t* head) {
  Count(tag == kTagTickStamped ? PacketKind::kTickStamped
        : tag == kTagStart     ? PacketKind::kStart
                               : PacketKind::kSummary);
  if (size < ChainPacketMinSize(tag)) {
    return log_.Add(CheckRule::kDropTooShort, offset, [&] {
      return StructureAt(tag, offset) + " is too short for its fields (" + to_string(size) +
             " bytes, needs " + to_string(ChainPacketMinSize(tag)) + "); a merge drops it";
    });
  }
  if (tag == kTagTickStamped) return OnTick(offset, TickPacketReader(head).tick());
  if (tag == kTagStart) {
    OnTick(offset, StartPacketReader(head).tick());
    return chain_.OnStart(offset, StartPacketReader(head));
  }
  OnTick(offset, SummaryPacketReader(head).tick());
  chain_.OnSummary(offset, SummaryPacketReader(head));
}

// Ticks count milliseconds modulo 2^32: a step of less than half the range back is backwards.
void PacketChecks::OnTick(uint64_t offset, uint32_t tick) {
  if (has_tick_ && static_cast<int32_t>(tick - last_tick_) < 0) {
    log_.Add(CheckRule::kTicksBackwards, offset, [&] {
      return "tick " + to_string(tick) + " of the packet at offset " + to_string(offset) +
             " is before tick " + to_string(last_tick_) + " of the packet at offset " +
             to_string(last_tick_offset_);
    });
  }
  has_tick_ = true;
  last_tick_ = tick;
  last_tick_offset_ = offset;
}

void PacketChecks::BeforeFirstStart(uint64_t offset, uint16_t tag) {
  log_.Add(CheckRule::kBeforeFirstStart, offset, [&] {
    return At("packet", offset) + " (tag " + TagText(tag) + ") comes before the first start packet";
  });
}

void PacketChecks::OnEnd(uint64_t end) {
  if (last_offset_ == 0) {
    return log_.Add(CheckRule::kLastPacket, end, [&] {
      return "no packet follows the headers: the file ends at offset " + to_string(end) +
             " without a summary packet";
    });
  }
  if (IsSummaryPacketFraming(last_tag_, last_size_)) return;
  log_.Add(CheckRule::kLastPacket, last_offset_, [&] {
    return "the last packet, at offset " + to_string(last_offset_) +
           ", is not a 64-byte summary packet (tag " + TagText(last_tag_) + ", " +
           to_string(last_size_) + " bytes)";
  });
}

void PacketChecks::WriteTo(CheckReport& report) {
  chain_.WriteTo(report);
  report.packets = packets_;
}
