#include "batch/duration.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(DurationTest, ReadsAWholeNumberAndItsUnit) {
  const struct {
    std::string text;
    std::optional<int64_t> seconds;
  } cases[] = {
      {"90m", 5400},
      {"6h", 21600},
      {"2d", 172800},
      {"45s", 45},
      {"0m", 0},
      {"036500d", int64_t{36500} * 86400},
      // What a reader would have to guess, or a typing slip: refused, never taken for seconds.
      {"6", std::nullopt},
      {"", std::nullopt},
      {"h", std::nullopt},
      {"6H", std::nullopt},
      {"1.5h", std::nullopt},
      {"-1h", std::nullopt},
      {"+1h", std::nullopt},
      {" 6h", std::nullopt},
      {"6h ", std::nullopt},
      {"6 h", std::nullopt},
      {"6hm", std::nullopt},
      {"6w", std::nullopt},
      // Longer than a hundred years, however it is written; never an overflow.
      {"36601d", std::nullopt},
      {"99999999999999999999s", std::nullopt},
      {"9223372036854775807d", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(ParseDuration(c.text), c.seconds);
  }
}

TEST(DurationTest, TextReadsBackAsTheSameLength) {
  for (const int64_t seconds : {int64_t{0}, int64_t{1}, int64_t{59}, int64_t{90 * 60},
                                int64_t{6 * 3600}, int64_t{2 * 86400}, int64_t{3601}}) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(ParseDuration(DurationText(seconds)), seconds) << DurationText(seconds);
  }
  EXPECT_EQ(DurationText(6 * 3600), "6h");
  EXPECT_EQ(DurationText(90 * 60), "90m");
}

}  // namespace
