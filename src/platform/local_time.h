#pragma once

#include <cstdint>

namespace platform {

struct LocalCalendarTime {
  int years_since_1900;
  int month;  // 0 = January
  int day_of_month;
  int hour;
  int minute;
  int second;
  int daylight_saving;  // < 0: let the conversion decide, 0: standard time, > 0: summer time
};

// Seconds since 1970-01-01 00:00:00 UTC of a local time (fields normalised as mktime does);
// -1 for a time that cannot be represented, including every time before 1970.
int64_t LocalTimeToSeconds(const LocalCalendarTime& time);

}  // namespace platform
