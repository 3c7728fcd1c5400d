#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "recording/records.h"

// Which packets a merge drops, and why: one row per reason. The merge drops by these rules and
// writes a row's line to the log where it has one; the checker names each reason that a single
// file shows as a remark; the plan counts, per file, every packet the merge drops. The ids are
// what scripts see; never rename one.
enum class DropKind : uint8_t {
  // Reasons that a file shows on its own (the checker's drop-* remarks, in their order).
  kUnknownTag,
  kSecondHeader,
  kChannelHeader,  // inside the packet stream
  kDataChannelRange,
  kDataNoChannelHeader,
  kDataOddSize,
  kVersionedRelease,
  kFilterRelease,
  kTableRelease,
  kStructureVersion,
  kTagNine,
  kTooShort,
  // Reasons that only a merge of several files, with its channel selection, has.
  kVersionedLaterFile,
  kChannelNotMerged,
  kExtraChannelHeader,
};

struct DropRule {
  DropKind kind;
  const char* id;
  const char* check_rule;  // the checker's remark; null where one file cannot show the reason
  const char* merge_line;  // the merge's log line; null: only the plan tells
};

// The merge's log lines (as the log has always given them).
inline constexpr char kSkippingSecondHeader[] = "ERROR: skipping second header";
inline constexpr char kTooManyChannelHeaders[] = "ERROR: too many channel headers packets";
inline constexpr char kUnsupportedStructureVersion[] =
    "ERROR: unsupported version: skipping packet";
inline constexpr char kSkippingFilter[] = "skipping FILTER packet (data invalid in this release)";
inline constexpr char kSkippingTable[] = "skipping TABLE packet (data invalid in this release)";
inline constexpr char kSkippingUnknownTag[] = "ERROR: Skipping unknown structure tag";
inline constexpr char kOddDataPacket[] = "illegal number of bytes in data packet (should be even)";
inline constexpr char kIllegalDataChannel[] = "ERROR: Illegal channel index in data packet header";
inline constexpr char kStructureTooShort[] =
    "ERROR: structure too short for its fields: skipping packet";

// In the order of DropKind.
inline constexpr std::array<DropRule, 15> kDropRules = {{
    {DropKind::kUnknownTag, "unknown-tag", "drop-unknown-tag", kSkippingUnknownTag},
    {DropKind::kSecondHeader, "second-header", "drop-second-header", kSkippingSecondHeader},
    {DropKind::kChannelHeader, "channel-header", "drop-channel-header", nullptr},
    // A line only for a channel that a channel header inside the stream named.
    {DropKind::kDataChannelRange, "data-channel-range", "drop-data-channel-range",
     kIllegalDataChannel},
    {DropKind::kDataNoChannelHeader, "data-no-channel-header", "drop-data-no-channel-header",
     nullptr},
    {DropKind::kDataOddSize, "data-odd-size", "drop-data-odd-size", kOddDataPacket},
    {DropKind::kVersionedRelease, "versioned-release", "drop-versioned-release", nullptr},
    {DropKind::kFilterRelease, "filter-release", "drop-filter-release", kSkippingFilter},
    {DropKind::kTableRelease, "table-release", "drop-table-release", kSkippingTable},
    {DropKind::kStructureVersion, "structure-version", "drop-structure-version",
     kUnsupportedStructureVersion},
    {DropKind::kTagNine, "tag-9", "drop-tag-9", nullptr},
    {DropKind::kTooShort, "too-short", "drop-too-short", kStructureTooShort},
    {DropKind::kVersionedLaterFile, "versioned-later-file", nullptr, nullptr},
    {DropKind::kChannelNotMerged, "channel-not-merged", nullptr, nullptr},
    {DropKind::kExtraChannelHeader, "extra-channel-header", nullptr, kTooManyChannelHeaders},
}};
inline constexpr size_t kDropKindCount = kDropRules.size();

// What was dropped for one reason.
struct DropCount {
  uint64_t packets = 0;
  uint64_t bytes = 0;
  bool operator==(const DropCount&) const = default;
};
// By DropKind.
using DropCounts = std::array<DropCount, kDropKindCount>;

constexpr const DropRule& DropRuleOf(DropKind kind) {
  return kDropRules[static_cast<size_t>(kind)];
}

// Why a merge drops a structure other than a channel header, of a file written by recorder
// `release`; nothing when it keeps it. `head` holds the packet's first min(size, 64) bytes.
// Only the first file's versioned structures (tags 6 and 7) are kept.
std::optional<DropKind> StructureDrop(uint16_t tag, uint16_t size, const uint8_t* head,
                                      uint32_t release, bool first_file);

// Why a merge drops a data packet: `named` when a channel header of its file gave its tag, and
// `merged` when that channel is merged; nothing when it keeps it.
// Inline: it is asked of every data packet.
inline std::optional<DropKind> DataPacketDrop(uint16_t tag, uint16_t size, bool named,
                                              bool merged) {
  const bool in_range = (tag & ~kDataPacketBit) < kMaxChannels;
  if (!named) return in_range ? DropKind::kDataNoChannelHeader : DropKind::kDataChannelRange;
  if (!merged) return DropKind::kChannelNotMerged;
  if (size % 2 != 0) return DropKind::kDataOddSize;
  if (!in_range) return DropKind::kDataChannelRange;
  return std::nullopt;
}
