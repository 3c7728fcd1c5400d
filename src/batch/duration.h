#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A length of time as people write it on a command line: a whole number and its unit, "45s",
// "90m", "6h" or "2d". Nothing else: no sign, no fraction, no blank, no bare number (whose unit
// a reader would have to guess). Seconds, or nothing when the text is not such a length or is
// longer than a hundred years.
std::optional<int64_t> ParseDuration(std::string_view text);

// The shortest of those forms that says `seconds` exactly ("6h", "90m", "3601s").
std::string DurationText(int64_t seconds);
