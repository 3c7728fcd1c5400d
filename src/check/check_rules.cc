/*
 * Keeps one table row per CheckRule, in enum order, each holding the rule's id and severity.
 * RuleId and RuleSeverity index that table by the enum's value. The CheckRuleFor overloads turn
 * drop kinds, header rules and channel header rules into CheckRule values, so every finding shares
 * one numbering.
 */
#include "check/check_rules.h"

#include <array>

#include "platform/number_text.h"

namespace {

// A row of the table: id is the string a finding carries, and severity decides whether FindingLog
// counts the finding as damage.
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
    {"channel-name-repeated", kRemark},
    {"stop-before-start", kRemark},
    {DropRuleOf(DropKind::kUnknownTag).check_rule, kRemark},
    {DropRuleOf(DropKind::kSecondHeader).check_rule, kRemark},
    {DropRuleOf(DropKind::kChannelHeader).check_rule, kRemark},
    {DropRuleOf(DropKind::kDataChannelRange).check_rule, kRemark},
    {DropRuleOf(DropKind::kDataNoChannelHeader).check_rule, kRemark},
    {DropRuleOf(DropKind::kDataOddSize).check_rule, kRemark},
    {DropRuleOf(DropKind::kVersionedRelease).check_rule, kRemark},
    {DropRuleOf(DropKind::kFilterRelease).check_rule, kRemark},
    {DropRuleOf(DropKind::kTableRelease).check_rule, kRemark},
    {DropRuleOf(DropKind::kStructureVersion).check_rule, kRemark},
    {DropRuleOf(DropKind::kTagNine).check_rule, kRemark},
    {DropRuleOf(DropKind::kTooShort).check_rule, kRemark},
}};
// A rule added to CheckRule without its row here leaves the last row empty.
static_assert(kRules.back().id != nullptr);

}  // namespace

// Indexes the table by the enum's value, so only real rules may be passed; CheckRule::kCount has
// no row.
const char* RuleId(CheckRule rule) {
  return kRules[static_cast<size_t>(rule)].id;
}

Severity RuleSeverity(CheckRule rule) {
  return kRules[static_cast<size_t>(rule)].severity;
}

// Relies on the drop rules of CheckRule running from kDropUnknownTag in the order of DropKind.
// Given that order, a kind two past kUnknownTag lands two past kDropUnknownTag, on
// kDropChannelHeader.
CheckRule CheckRuleFor(DropKind kind) {
  return static_cast<CheckRule>(static_cast<size_t>(CheckRule::kDropUnknownTag) +
                                static_cast<size_t>(kind));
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
  // Reached only for a value that no case names; the function then falls back to kMagic so that it
  // still returns a rule.
  return CheckRule::kMagic;
}

CheckRule CheckRuleFor(ChannelHeaderRule rule) {
  switch (rule) {
    // Each requirement maps to the rule for its breach: kRecognized to
    // channel-header-unrecognized, kHasIndex to channel-index-missing, kDistinctNumber to
    // channel-index-illegal.
    case ChannelHeaderRule::kRecognized:
      return CheckRule::kChannelHeaderUnrecognized;
    case ChannelHeaderRule::kHasIndex:
      return CheckRule::kChannelIndexMissing;
    case ChannelHeaderRule::kDistinctNumber:
      return CheckRule::kChannelIndexIllegal;
  }
  return CheckRule::kChannelHeaderUnrecognized;
}

// A 16-bit tag needs at most four hex digits, so a width of 4 holds every tag.
std::string TagText(uint16_t tag) {
  return "0x" + platform::HexText(tag, 4);
}
