/*
 * Parses and prints lengths of time written as a whole number and one unit letter, using one table
 * of units ordered from largest to smallest for both directions.
 */
#include "batch/duration.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<char, int64_t>, 4> kUnits = {
    {{'d', 86400}, {'h', 3600}, {'m', 60}, {'s', 1}}};
// Far beyond any gap between two pieces of one session, and far from overflowing.
constexpr int64_t kLongestSeconds = int64_t{100} * 366 * 86400;

}  // namespace

std::optional<int64_t> ParseDuration(std::string_view text) {
  // At least one digit and the unit letter are needed.
  if (text.size() < 2) return std::nullopt;
  int64_t count = 0;
  for (const char digit : text.substr(0, text.size() - 1)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    count = count * 10 + (digit - '0');
    // Checking after each digit keeps the count from overflowing before the unit is known.
    if (count > kLongestSeconds) return std::nullopt;
  }
  for (const auto& [unit, seconds] : kUnits) {
    if (text.back() != unit) continue;
    // Example: the limit is 36600 days, so "36601d" is refused.
    if (count > kLongestSeconds / seconds) return std::nullopt;
    return count * seconds;
  }
  return std::nullopt;
}

std::string DurationText(int64_t seconds) {
  for (const auto& [unit, length] : kUnits) {
    // The first unit that divides evenly wins: 5400 fails for days and hours and gives "90m". Zero
    // falls through to "0s".
    if (seconds != 0 && seconds % length == 0) return std::to_string(seconds / length) + unit;
  }
  return std::to_string(seconds) + "s";
}
