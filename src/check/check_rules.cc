#include "check/check_rules.h"

#include <array>
#include <cstdio>

namespace {

struct RuleEntry {
  const char* id;
  Severity severity;
};

constexpr Severity kDamage = Severity::kDamage;
constexpr Severity kRemark = Severity::kRemark;

// In the order of CheckRule.
constexpr std::array<RuleEntry, kCheckRuleCount> kRules = {{
    {"file-header-incomplete", kDamage},
    {"magic", kDamage},
    {"byte-order", kDamage},
    {"header-tag", kDamage},
    {"file-version", kDamage},
    {"too-many-channels", kDamage},
    {"channel-header-incomplete", kDamage},
    {"channel-header-unrecognized", kDamage},
    {"channel-index-missing", kDamage},
    {"channel-index-illegal", kDamage},
    {"summary-at-end", kDamage},
    {"packet-size", kDamage},
    {"truncated", kDamage},
    {"last-packet", kDamage},
    {"channel-count", kDamage},
    {"start-link", kDamage},
    {"summary-start-link", kDamage},
    {"summary-link", kDamage},
    {"failed-merge", kDamage},
    {"before-first-start", kRemark},
    {"summary-without-start", kRemark},
    {"ticks-backwards", kRemark},
    {"counts-decrease", kRemark},
    {"zero-link", kRemark},
    {"link-beyond-4gib", kRemark},
    {"drop-unknown-tag", kRemark},
    {"drop-second-header", kRemark},
    {"drop-channel-header", kRemark},
    {"drop-data-channel-range", kRemark},
    {"drop-data-no-channel-header", kRemark},
    {"drop-data-odd-size", kRemark},
    {"drop-versioned-release", kRemark},
    {"drop-filter-release", kRemark},
    {"drop-table-release", kRemark},
    {"drop-structure-version", kRemark},
    {"drop-tag-9", kRemark},
    {"drop-too-short", kRemark},
}};
// A rule added to CheckRule without its row here leaves the last row empty.
static_assert(kRules.back().id != nullptr);

}  // namespace

const char* RuleId(CheckRule rule) {
  return kRules[static_cast<size_t>(rule)].id;
}

Severity RuleSeverity(CheckRule rule) {
  return kRules[static_cast<size_t>(rule)].severity;
}

CheckRule CheckRuleFor(HeaderRule rule) {
  switch (rule) {
    case HeaderRule::kMagic:
      return CheckRule::kMagic;
    case HeaderRule::kByteOrder:
      return CheckRule::kByteOrder;
    case HeaderRule::kTag:
      return CheckRule::kHeaderTag;
    case HeaderRule::kVersion:
      return CheckRule::kFileVersion;
    case HeaderRule::kTooManyChannels:
      return CheckRule::kTooManyChannels;
  }
  return CheckRule::kMagic;
}

CheckRule CheckRuleFor(ChannelHeaderRule rule) {
  switch (rule) {
    case ChannelHeaderRule::kRecognized:
      return CheckRule::kChannelHeaderUnrecognized;
    case ChannelHeaderRule::kHasIndex:
      return CheckRule::kChannelIndexMissing;
    case ChannelHeaderRule::kDistinctNumber:
      return CheckRule::kChannelIndexIllegal;
  }
  return CheckRule::kChannelHeaderUnrecognized;
}

std::string TagText(uint16_t tag) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(tag));
  return text;
}
