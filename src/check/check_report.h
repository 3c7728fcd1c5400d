#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recording/records.h"

// What a check of a whole recording found (see RecordingChecker): the verdict, the findings,
// the segments and the packets by kind.

// Damage: the file breaks the format and must not be trusted. Remark: a valid recording may
// hold it, but it is worth knowing (a merge drops the packet, the ticks run backwards, ...).
enum class Severity { kDamage, kRemark };

struct CheckFinding {
  Severity severity = Severity::kRemark;
  std::string rule;     // a stable id, e.g. "packet-size"
  uint64_t offset = 0;  // file offset of the header or packet concerned
  std::string message;  // what is wrong, naming the offset
  bool operator==(const CheckFinding&) const = default;
};

// How often a rule was broken in all; the findings keep only the first few of each rule.
struct RuleCount {
  std::string rule;
  Severity severity = Severity::kRemark;
  uint64_t count = 0;
  bool operator==(const RuleCount&) const = default;
};

// A segment runs from a start packet to the summary packet that closes it; a start packet that
// no summary packet follows, or a summary packet without a start packet, makes one too.
struct CheckSegment {
  bool has_start = false;
  uint64_t start_offset = 0;
  uint32_t start_tick = 0;
  KorTimeStamp start_time{};
  bool has_summary = false;
  uint64_t summary_offset = 0;
  uint32_t stop_tick = 0;
  KorTimeStamp stop_time{};
  uint32_t epochs = 0;
  uint32_t events = 0;
  uint32_t aux = 0;
  bool operator==(const CheckSegment&) const = default;
};

// The kinds of packet counted. The channel headers after the file header count as channel
// headers; the file header itself is not a packet of the stream.
enum class PacketKind : uint8_t {
  kData,
  kChannelHeader,
  kSecondHeader,
  kTickStamped,
  kStart,
  kSummary,
  kVersioned,
  kFilter,
  kTagNine,
  kTable,
  kUnknown,
};
inline constexpr size_t kPacketKindCount = 11;
using PacketCounts = std::array<uint64_t, kPacketKindCount>;

// "data", "channel header", ... for text; "data", "channelHeaders", ... as a JSON key.
const char* PacketKindName(PacketKind kind);
const char* PacketKindKey(PacketKind kind);

struct CheckReport {
  static constexpr size_t kStoredSegments = 1000;

  bool damaged = false;
  std::optional<CheckFinding> first_damage;  // the first damage found, in file order
  bool readable = true;                      // false: the file could not be read to its end
  std::string read_error;                    // then: the platform's text, naming the file
  uint64_t file_size = 0;                    // bytes checked
  std::vector<CheckFinding> findings;        // in the order found, the first few of each rule
  std::vector<RuleCount> rule_counts;        // every rule broken, in the order of the rules
  std::vector<CheckSegment> segments;        // the first kStoredSegments, in file order
  uint64_t segment_count = 0;                // all of them
  PacketCounts packets{};                    // by PacketKind

  // Read to its end, and no damage.
  bool Passed() const { return readable && !damaged; }
  uint64_t Count(Severity severity) const;
  bool operator==(const CheckReport&) const = default;
};
