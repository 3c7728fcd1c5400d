#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check/check_report.h"
#include "check/check_rules.h"

// The findings of one check, in the order found: every one counted, the first few of each rule
// kept with their message, so memory stays bounded whatever the file holds. A message is only
// composed when it is kept.
class FindingLog {
 public:
  static constexpr size_t kStoredPerRule = 10;

  // Counts a finding of `rule` at `offset`; `compose` gives its message when it is kept.
  template <class Compose>
  void Add(CheckRule rule, uint64_t offset, Compose&& compose) {
    if (Count(rule)) Store(rule, offset, compose());
  }

  bool HasDamage() const { return damage_count_ != 0; }
  // Fills in the verdict, the first damage, the findings and the counts per rule.
  void WriteTo(CheckReport& report) const;

 private:
  // True when the finding is among the first few of its rule.
  bool Count(CheckRule rule);
  void Store(CheckRule rule, uint64_t offset, std::string message);

  std::array<uint64_t, kCheckRuleCount> counts_{};
  uint64_t damage_count_ = 0;
  std::vector<CheckFinding> stored_;
};
