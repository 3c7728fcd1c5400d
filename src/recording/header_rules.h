#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "recording/records.h"

// The rules a file header must meet, in the order in which they are checked. The reader and
// the merge check the same rules in the same order; their texts are the table below.
enum class HeaderRule {
  kMagic,            // "KOR2"
  kByteOrder,        // 0x04030201
  kTag,              // structure tag 1
  kVersion,          // 0 or 1
  kTooManyChannels,  // channelCount at most 21
};

// The first rule that `header` breaks; nothing when it meets them all.
std::optional<HeaderRule> BrokenHeaderRule(const KorFileHeader& header);

// The rules each channel header after the file header must meet, in the order checked.
enum class ChannelHeaderRule {
  kRecognized,      // size 64 and tag 2
  kHasIndex,        // index is not 0xFFFF
  kDistinctNumber,  // channel number (index & 0x7FFF) at most 20, not taken by an earlier one
};

// Which channel header, by position, holds each channel number; -1 where none does.
using ChannelSlots = std::array<int32_t, kMaxChannels>;
ChannelSlots EmptyChannelSlots();

// The first rule that `channel` breaks given the channel numbers taken before it; when it meets
// them all, its number is entered into `slots` at `position`.
std::optional<ChannelHeaderRule> CheckChannelHeader(const KorChannelHeader& channel,
                                                    int32_t position, ChannelSlots& slots);

// The texts of a header that fails: one table for the reader (and the checker, which reports in
// the reader's words) and the merge. They agree but for the magic, which the reader has always
// called a "tsd file" and the merge a "file": two named entries, kept as users know them.
inline constexpr char kNotATsdFile[] =
    "File header not recognized... This is not a HX-KOR tsd file.";
inline constexpr char kNotAFile[] = "File header not recognized... This is not a HX-KOR file.";
inline constexpr char kNoFileHeader[] = "Couldn't read file header";
inline constexpr char kNoChannelHeader[] = "Couldn't read channel header";
inline constexpr char kNoSummary[] = "Failed to read Summary information at end of file";

enum class HeaderWording { kReader, kMerge };
// The words for a broken rule (after "<path>: ").
const char* HeaderRuleText(HeaderRule rule, HeaderWording wording);
const char* HeaderRuleText(ChannelHeaderRule rule);
