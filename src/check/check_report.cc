/*
 * Maps each PacketKind to its text name and its JSON key through one table indexed by the enum's
 * value, and totals a report's counts per rule by severity.
 */
#include "check/check_report.h"

namespace {

struct KindNames {
  const char* text;
  const char* key;
};

// In the order of PacketKind.
constexpr std::array<KindNames, kPacketKindCount> kKindNames = {{
    {"data", "data"},
    {"channel header", "channelHeaders"},
    {"second file header", "secondHeaders"},
    {"tick-stamped", "tickStamped"},
    {"start", "start"},
    {"summary", "summary"},
    {"versioned (tags 6, 7)", "versioned"},
    {"FILTER", "filter"},
    {"tag 9", "tagNine"},
    {"TABLE", "table"},
    {"unknown tag", "unknown"},
}};

}  // namespace

const char* PacketKindName(PacketKind kind) {
  return kKindNames[static_cast<size_t>(kind)].text;
}

const char* PacketKindKey(PacketKind kind) {
  return kKindNames[static_cast<size_t>(kind)].key;
}

// Sums rule_counts rather than findings, which keep only a few per rule: two damage rules broken 3
// and 40 times give 43.
uint64_t CheckReport::Count(Severity severity) const {
  uint64_t count = 0;
  for (const RuleCount& rule : rule_counts) {
    if (rule.severity == severity) count += rule.count;
  }
  return count;
}
