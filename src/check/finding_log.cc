/*
 * Counts every finding per rule and every damage in total, and stores a finding only while its
 * rule's count is within kStoredPerRule. WriteTo then copies all of this into a report.
 */
#include "check/finding_log.h"

#include <utility>

bool FindingLog::Count(CheckRule rule) {
  if (RuleSeverity(rule) == Severity::kDamage) ++damage_count_;
  // Counts this finding before comparing, so the first ten are kept; the eleventh makes 11 and is
  // only counted.
  return ++counts_[static_cast<size_t>(rule)] <= kStoredPerRule;
}

void FindingLog::Store(CheckRule rule, uint64_t offset, std::string message) {
  stored_.push_back({RuleSeverity(rule), RuleId(rule), offset, std::move(message)});
}

void FindingLog::WriteTo(CheckReport& report) const {
  report.damaged = HasDamage();
  report.first_damage.reset();
  for (const CheckFinding& finding : stored_) {
    if (finding.severity == Severity::kDamage) {
      report.first_damage = finding;
      break;
    }
  }
  report.findings = stored_;
  report.rule_counts.clear();
  // Walking the rules in enum order gives rule_counts in the order of the rules, not the order
  // found.
  for (size_t i = 0; i < kCheckRuleCount; ++i) {
    if (counts_[i] == 0) continue;
    const auto rule = static_cast<CheckRule>(i);
    report.rule_counts.push_back({RuleId(rule), RuleSeverity(rule), counts_[i]});
  }
}
