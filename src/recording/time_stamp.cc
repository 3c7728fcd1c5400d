#include "recording/time_stamp.h"

#include <cstdio>

#include "platform/local_time.h"

std::string FormatTimeStamp(const KorTimeStamp& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%c%02d%c%02d%c%02d%c%02d%c%02d", time.year + 1900, '-',
                time.month + 1, '-', int{time.day}, ' ', int{time.hour}, ':', int{time.minute}, ':',
                int{time.second});
  return text;
}

int64_t TimeStampToSeconds(const KorTimeStamp& time) {
  int daylight_saving = time.daylightSaving < 0 ? -1 : (time.daylightSaving > 0 ? 1 : 0);
  return platform::LocalTimeToSeconds(
      {time.year, time.month, time.day, time.hour, time.minute, time.second, daylight_saving});
}
