/*
 * Turns recorder time stamps, whose year counts from 1900 and month from 0, into display text and,
 * through the platform's local-time conversion, into epoch seconds.
 */
#include "recording/time_stamp.h"

#include "platform/local_time.h"
#include "platform/number_text.h"

std::string FormatTimeStamp(const KorTimeStamp& time) {
  using platform::DecimalText;
  return DecimalText(time.year + 1900, 4) + "-" + DecimalText(time.month + 1, 2) + "-" +
         DecimalText(time.day, 2) + " " + DecimalText(time.hour, 2) + ":" +
         DecimalText(time.minute, 2) + ":" + DecimalText(time.second, 2);
}

int64_t TimeStampToSeconds(const KorTimeStamp& time) {
  // Squashes the flag to -1, 0 or 1; e.g. a stored 5 is passed as 1.
  int daylight_saving = time.daylightSaving < 0 ? -1 : (time.daylightSaving > 0 ? 1 : 0);
  return platform::LocalTimeToSeconds(
      {time.year, time.month, time.day, time.hour, time.minute, time.second, daylight_saving});
}
