#include "recording/time_stamp.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatTimeStamp, PrintsFieldsUnnormalised) {
  struct Case {
    KorTimeStamp time;
    const char* text;
  } cases[] = {
      {{112, 5, 20, 9, 3, 7, 0}, "2012-06-20 09:03:07"},
      {{255, 11, 31, 23, 59, 59, 0}, "2155-12-31 23:59:59"},
      {{0, 0, 1, 0, 0, 0, 0}, "1900-01-01 00:00:00"},
      {{112, 12, 0, 0, 0, 0, 0}, "2012-13-00 00:00:00"},
      {{255, 255, 255, 255, 255, 255, -1}, "2155-256-255 255:255:255"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTimeStamp(c.time), c.text);
}

}  // namespace
