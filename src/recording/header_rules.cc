/*
 * Holds the file-header and channel-header checks shared by the reader and the merge, and the
 * texts they report. Each check returns the first rule broken as an enum value, and that value
 * indexes a text table kept in enum order by static_asserts.
 */
#include "recording/header_rules.h"

#include <iterator>

namespace {

// One row per HeaderRule: the reader's wording, then the merge's.
struct HeaderRuleTexts {
  const char* reader;
  const char* merge;
};

// In the order of HeaderRule.
constexpr HeaderRuleTexts kHeaderRuleTexts[] = {
    {kNotATsdFile, kNotAFile},
    {"Byte endian mode not supported", "Byte endian mode not supported"},
    {"Illegal header tag", "Illegal header tag"},
    {"Unsupported file version", "Unsupported file version"},
    {"Too many channels", "Too many channels"},
};
// Adding a rule without its text row fails to compile.
static_assert(std::size(kHeaderRuleTexts) == static_cast<size_t>(HeaderRule::kTooManyChannels) + 1);

// In the order of ChannelHeaderRule.
constexpr const char* kChannelHeaderRuleTexts[] = {
    "Channel header not recognized",
    "Valid channel index required",
    "Illegal channel index in channel header",
};
static_assert(std::size(kChannelHeaderRuleTexts) ==
              static_cast<size_t>(ChannelHeaderRule::kDistinctNumber) + 1);

}  // namespace

const char* HeaderRuleText(HeaderRule rule, HeaderWording wording) {
  // The enum value is the row index; kMagic is row 0.
  const HeaderRuleTexts& texts = kHeaderRuleTexts[static_cast<size_t>(rule)];
  return wording == HeaderWording::kReader ? texts.reader : texts.merge;
}

const char* HeaderRuleText(ChannelHeaderRule rule) {
  return kChannelHeaderRuleTexts[static_cast<size_t>(rule)];
}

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
  // Index 0x8003 and index 0x0003 both give channel number 3.
  const uint32_t number = channel.index() & ~kDataPacketBit;
  if (number >= kMaxChannels || slots[number] != -1) return ChannelHeaderRule::kDistinctNumber;
  // Written only once every rule holds, so a failing header leaves slots unchanged.
  slots[number] = position;
  return std::nullopt;
}
