#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "check/check_report.h"
#include "recording/drop_rules.h"
#include "recording/header_rules.h"

// Every rule of the full-file check, with its stable id and severity (the table in
// check_rules.cc). The ids are what scripts see; never rename one.
enum class CheckRule : uint8_t {
  // Damage the reader rejects, reported in its words.
  kFileHeaderIncomplete,       // "file-header-incomplete"
  kMagic,                      // "magic"
  kByteOrder,                  // "byte-order"
  kHeaderTag,                  // "header-tag"
  kFileVersion,                // "file-version"
  kTooManyChannels,            // "too-many-channels"
  kChannelHeaderIncomplete,    // "channel-header-incomplete"
  kChannelHeaderUnrecognized,  // "channel-header-unrecognized"
  kChannelIndexMissing,        // "channel-index-missing"
  kChannelIndexIllegal,        // "channel-index-illegal"
  kSummaryAtEnd,               // "summary-at-end"
  // Damage to the framing, the structure and the links.
  kPacketSize,                     // "packet-size"
  kTruncated,                      // "truncated"
  kLastPacket,                     // "last-packet"
  kMoreChannelHeadersThanCounted,  // "channel-count"
  kStartLink,                      // "start-link"
  kSummaryStartLink,               // "summary-start-link"
  kSummaryLink,                    // "summary-link"
  kFailedMerge,                    // "failed-merge"
  // Remarks: a valid recording may hold these.
  kBeforeFirstStart,     // "before-first-start"
  kSummaryWithoutStart,  // "summary-without-start"
  kTicksBackwards,       // "ticks-backwards"
  kCountsDecrease,       // "counts-decrease"
  kZeroLink,             // "zero-link": 0 where a link to a packet was expected
  kLinkBeyond4GiB,       // "link-beyond-4gib": the packet it should name lies past 4 GiB
  kRepeatedChannelName,  // "channel-name-repeated"
  kStopBeforeStart,      // "stop-before-start": a summary's stop time before its segment's start
  // Remarks: packets that a merge drops, one rule per reason, in the order of DropKind.
  kDropUnknownTag,        // "drop-unknown-tag"
  kDropSecondHeader,      // "drop-second-header"
  kDropChannelHeader,     // "drop-channel-header"
  kDropDataChannelRange,  // "drop-data-channel-range"
  kDropDataNoHeader,      // "drop-data-no-channel-header"
  kDropDataOddSize,       // "drop-data-odd-size"
  kDropVersionedRelease,  // "drop-versioned-release"
  kDropFilterRelease,     // "drop-filter-release"
  kDropTableRelease,      // "drop-table-release"
  kDropStructureVersion,  // "drop-structure-version"
  kDropTagNine,           // "drop-tag-9"
  kDropTooShort,          // "drop-too-short"
  kCount,                 // not a rule: how many there are; keep it last
};
inline constexpr size_t kCheckRuleCount = static_cast<size_t>(CheckRule::kCount);

const char* RuleId(CheckRule rule);
Severity RuleSeverity(CheckRule rule);

// The remark for a packet that a merge drops (a reason that one file can show).
CheckRule CheckRuleFor(DropKind kind);
// The check's rule for what the reader rejects.
CheckRule CheckRuleFor(HeaderRule rule);
CheckRule CheckRuleFor(ChannelHeaderRule rule);

// A tag as findings show it: "0x8015".
std::string TagText(uint16_t tag);
