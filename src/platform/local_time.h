#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// The local time at `seconds` (since 1970-01-01 00:00:00 UTC, not negative), its daylight-saving
// flag 0 or 1 as the zone has it then; the inverse of LocalTimeToSeconds with that flag.
LocalCalendarTime SecondsToLocalTime(int64_t seconds);

// The time zone that local times are taken in, as a person would set it. On POSIX: $TZ as given
// ("UTC" when it is empty), else the system's zone (where /etc/localtime points into the zone
// database, or /etc/timezone); a $TZ that names no known zone is said to be taken as UTC, as the
// C library then takes it. On Windows: the zone set in Windows ("W. Europe Standard Time").
std::string LocalTimeZoneName();

// How a person chooses that zone, for the messages that depend on it.
std::string TimeZoneChoice();

// Takes local times in `zone` from now on, in this process (the system's zone when nullopt);
// tests set it. On POSIX the zone is $TZ's; on Windows one of the zones Windows knows, by the
// name LocalTimeZoneName gives. Returns false, changing nothing, for a zone Windows does not
// know.
bool SetLocalTimeZone(const std::optional<std::string>& zone);

// How far local time is ahead of UTC at `seconds` (calendar seconds), in seconds.
int64_t UtcOffsetAt(int64_t seconds);

}  // namespace platform
