#include "recording/header_rules.h"

std::optional<HeaderRule> BrokenHeaderRule(const KorFileHeader& header) {
  if (!header.HasMagic()) return HeaderRule::kMagic;
  if (header.byteOrder() != kByteOrderMark) return HeaderRule::kByteOrder;
  if (header.tag() != kTagFileHeader) return HeaderRule::kTag;
  if (header.version() > kMaxFileVersion) return HeaderRule::kVersion;
  if (header.channelCount() > kMaxChannels) return HeaderRule::kTooManyChannels;
  return std::nullopt;
}

ChannelSlots EmptyChannelSlots() {
  ChannelSlots slots;
  slots.fill(-1);
  return slots;
}

std::optional<ChannelHeaderRule> CheckChannelHeader(const KorChannelHeader& channel,
                                                    int32_t position, ChannelSlots& slots) {
  // The size is tested first; a wrong size or tag is the same failure.
  if (channel.size() != KorChannelHeader::kSize || channel.tag() != kTagChannelHeader) {
    return ChannelHeaderRule::kRecognized;
  }
  if (channel.index() == KorChannelHeader::kNoIndex) return ChannelHeaderRule::kHasIndex;
  const uint32_t number = channel.index() & ~kDataPacketBit;
  if (number >= kMaxChannels || slots[number] != -1) return ChannelHeaderRule::kDistinctNumber;
  slots[number] = position;
  return std::nullopt;
}
