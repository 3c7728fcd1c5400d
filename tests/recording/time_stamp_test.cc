/*
 * Tests the time-stamp helpers. FormatTimeStamp prints the raw fields, and TimeStampToSeconds
 * turns them into seconds since 1970 in the local zone, which each test pins.
 */
#include "recording/time_stamp.h"

#include <gtest/gtest.h>

#include "support/scoped_time_zone.h"

namespace {

TEST(FormatTimeStamp, PrintsFieldsUnnormalised) {
  // Fields are years since 1900, month from 0, day, hour, minute, second and a daylight-saving
  // flag. Only 1900 and 1 are added to year and month, so month 12 prints as 13 and day 0 as 00.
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

TEST(TimeStampToSeconds, CountsSecondsSince1970InUtc) {
  test_support::ScopedTimeZone utc("UTC");
  struct Case {
    KorTimeStamp time;
    int64_t seconds;
  } cases[] = {
      {{70, 0, 1, 0, 0, 0, 0}, 0},
      {{112, 5, 20, 9, 3, 7, 0}, 1340182987},
      {{255, 11, 31, 23, 59, 59, 0}, 5869583999},  // the largest time stamp, past 2^32
      {{112, 2, 0, 0, 0, 0, 0}, 1330473600},       // day 0 of March 2012: 29 February
      {{112, 12, 15, 0, 0, 0, 0}, 1358208000},     // month 12 of 2012: January 2013
      {{0, 0, 1, 0, 0, 0, 0}, -1},                 // 1900 cannot be represented
      {{69, 11, 31, 23, 59, 58, 0}, -1},           // two seconds before 1970 too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatTimeStamp(c.time));
    // Both pre-1970 cases expect -1 rather than their true offset, so -1 marks a time that cannot
    // be converted.
    EXPECT_EQ(TimeStampToSeconds(c.time), c.seconds);
  }
}

TEST(TimeStampToSeconds, FollowsTheDaylightSavingFlag) {
  test_support::ScopedTimeZone berlin("Europe/Berlin");
  // Setting a zone without its data can appear to work, so the name the platform shows is checked
  // too.
  if (!berlin.Known() || platform::LocalTimeZoneName() != berlin.ShownName("Europe/Berlin")) {
    GTEST_SKIP() << "no zone data for Europe/Berlin (package tzdata)";
  }
  auto noon = [](uint8_t month, int8_t flag) {
    return KorTimeStamp{112, month, 20, 12, 0, 0, flag};
  };
  constexpr int64_t kSummerNoonUtc10 = 1340186400;  // 2012-06-20 10:00:00 UTC
  constexpr int64_t kWinterNoonUtc11 = 1327057200;  // 2012-01-20 11:00:00 UTC

  // Summer: undecided and summer time agree; standard time is an hour later.
  EXPECT_EQ(TimeStampToSeconds(noon(5, -1)), kSummerNoonUtc10);
  // Any negative flag behaves like -1, and any positive one like 1.
  EXPECT_EQ(TimeStampToSeconds(noon(5, -128)), kSummerNoonUtc10);
  EXPECT_EQ(TimeStampToSeconds(noon(5, 1)), kSummerNoonUtc10);
  EXPECT_EQ(TimeStampToSeconds(noon(5, 127)), kSummerNoonUtc10);
  // Flag 0 forces standard time, UTC+1, so noon is 11:00 UTC.
  EXPECT_EQ(TimeStampToSeconds(noon(5, 0)), kSummerNoonUtc10 + 3600);

  // Winter: undecided and standard time agree; summer time is an hour earlier.
  EXPECT_EQ(TimeStampToSeconds(noon(0, -1)), kWinterNoonUtc11);
  EXPECT_EQ(TimeStampToSeconds(noon(0, 0)), kWinterNoonUtc11);
  EXPECT_EQ(TimeStampToSeconds(noon(0, 1)), kWinterNoonUtc11 - 3600);
}

}  // namespace
