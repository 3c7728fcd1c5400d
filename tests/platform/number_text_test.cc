/*
 * Pins the exact text of the platform number formatters to fixed strings. GeneralText must match
 * printf's %g forms, RightAligned pads to a minimum width without cutting, and FixedText rounds to
 * a set number of decimals. DecimalText and HexText pad integers with leading zeros.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The texts glibc's printf gives; every system must give the same bytes.
TEST(NumberText, GeneralTextIsPrintfsG) {
  // One loop covers zero, exponent switch points, infinities, NaN, the largest double and the
  // smallest denormal.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1000, "1000"},
      {0.5, "0.5"},
      {-2.5, "-2.5"},
      {100000, "100000"},
      {999999, "999999"},
      {999999.5, "1e+06"},  // rounds up to seven digits: exponent form
      {1234567, "1.23457e+06"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {0.000123456789, "0.000123457"},
      {123.456789, "123.457"},
      {2000.0 / 3, "666.667"},
      {256.4, "256.4"},
      {3.0000004, "3"},
      {1e-300, "1e-300"},
      {std::numeric_limits<double>::max(), "1.79769e+308"},
      {std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
      {INFINITY, "inf"},
      {-INFINITY, "-inf"},
      {NAN, "nan"},
  };
  // Streaming the value into the message names the failing row, since the loop gives no other
  // trace.
  for (const auto& c : cases) EXPECT_EQ(platform::GeneralText(c.value), c.text) << c.value;
}

TEST(NumberText, FieldsAreFilledAsPrintfFillsThem) {
  EXPECT_EQ(platform::RightAligned(platform::GeneralText(1000), 6), "  1000");  // "%6lg"
  EXPECT_EQ(platform::RightAligned(platform::GeneralText(INFINITY), 6), "   inf");
  // Text longer than the width comes back whole, not cut to six characters.
  EXPECT_EQ(platform::RightAligned(platform::GeneralText(1234567), 6), "1.23457e+06");
  // 12.25 is exact in binary, so one decimal is a true tie and goes to the even digit 2, padded to
  // seven.
  EXPECT_EQ(platform::RightAligned(platform::FixedText(12.25, 1), 7), "   12.2");  // half to even
  // The double nearest 0.05 lies slightly above it, so this is no tie and rounds up.
  EXPECT_EQ(platform::FixedText(0.05, 1), "0.1");
  EXPECT_EQ(platform::FixedText(0, 1), "0.0");
  EXPECT_EQ(platform::DecimalText(7, 2), "07");
  EXPECT_EQ(platform::DecimalText(2012, 2), "2012");
  // The sign counts toward the width: four characters, three of them digits.
  EXPECT_EQ(platform::DecimalText(-5, 4), "-005");
  EXPECT_EQ(platform::DecimalText(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(platform::HexText(255, 4), "00FF");
  EXPECT_EQ(platform::HexText(0x1B, 2, false), "1b");
  EXPECT_EQ(platform::HexText(0x00010A00, 8), "00010A00");
}

}  // namespace
