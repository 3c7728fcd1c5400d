#include "platform/local_time.h"

#include <ctime>

namespace platform {

int64_t LocalTimeToSeconds(const LocalCalendarTime& time) {
  static_assert(sizeof(time_t) >= 8, "calendar seconds need a 64-bit time_t");
  struct tm calendar {};
  calendar.tm_year = time.years_since_1900;
  calendar.tm_mon = time.month;
  calendar.tm_mday = time.day_of_month;
  calendar.tm_hour = time.hour;
  calendar.tm_min = time.minute;
  calendar.tm_sec = time.second;
  calendar.tm_isdst = time.daylight_saving;
  time_t seconds = std::mktime(&calendar);
  // glibc answers times before 1970 with negative values; they count as not representable.
  return seconds < 0 ? -1 : static_cast<int64_t>(seconds);
}

}  // namespace platform
