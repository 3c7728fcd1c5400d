/*
 * Converts between local calendar times and seconds since 1970 with the C library, whose zone
 * comes from $TZ or else the system, and names that zone for messages. SetLocalTimeZone writes $TZ
 * and calls tzset, and SecondsToLocalTime and UtcOffsetAt call tzset again before each
 * localtime_r, so a changed zone takes effect at once. LocalTimeZoneName strips a leading colon
 * from $TZ and checks the name against the zone database or a digit-bearing rule; without $TZ it
 * reads the /etc/localtime link, then /etc/timezone.
 */
#include "platform/local_time.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string_view>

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

LocalCalendarTime SecondsToLocalTime(int64_t seconds) {
  ::tzset();  // localtime_r need not look at TZ again by itself
  const time_t when = static_cast<time_t>(seconds);
  struct tm local {};
  // When localtime_r fails, the answer is 1970-01-01 00:00:00 in standard time.
  if (::localtime_r(&when, &local) == nullptr) return {70, 0, 1, 0, 0, 0, 0};
  return {local.tm_year,
          local.tm_mon,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          local.tm_isdst > 0 ? 1 : 0};
}

namespace {

constexpr std::string_view kZoneDatabase = "/usr/share/zoneinfo/";

// A zone of the database ("Europe/Berlin"), or a rule written out ("CET-1CEST,M3.5.0,M10.5.0/3",
// whose offsets are digits).
bool IsKnownZone(const std::string& zone) {
  // A digit marks a rule written out, which is accepted without looking for a file.
  for (const char c : zone) {
    if (std::isdigit(static_cast<unsigned char>(c))) return true;
  }
  // zone must not be empty (LocalTimeZoneName passes only non-empty names). An absolute path is
  // checked as it stands; "Europe/Berlin" is checked as /usr/share/zoneinfo/Europe/Berlin, and any
  // name with ".." is refused.
  const std::string file = zone.front() == '/' ? zone : std::string(kZoneDatabase) + zone;
  return zone.find("..") == std::string::npos && ::access(file.c_str(), R_OK) == 0;
}

std::string SystemZone() {
  char target[4096];
  // readlink does not add a terminator, so length bounds the view. A target such as
  // "../usr/share/zoneinfo/Europe/Berlin" yields "Europe/Berlin"; a length of -1 (not a link)
  // falls through to /etc/timezone.
  const ssize_t length = ::readlink("/etc/localtime", target, sizeof target - 1);
  if (length > 0) {
    const std::string_view link(target, static_cast<size_t>(length));
    const size_t at = link.find(kZoneDatabase);
    if (at != std::string_view::npos) return std::string(link.substr(at + kZoneDatabase.size()));
  }
  std::ifstream timezone("/etc/timezone");
  std::string name;
  if (std::getline(timezone, name) && !name.empty()) return name;
  return "the system's local time";
}

}  // namespace

std::string LocalTimeZoneName() {
  const char* set = std::getenv("TZ");
  if (set == nullptr) return SystemZone();
  std::string zone = set;
  // TZ=":Europe/Berlin" is checked as "Europe/Berlin"; "TZ=" and "TZ=:" both give "UTC".
  if (!zone.empty() && zone.front() == ':') zone.erase(0, 1);
  if (zone.empty()) return "UTC";
  return IsKnownZone(zone) ? zone : zone + " (not a known time zone: taken as UTC)";
}

std::string TimeZoneChoice() {
  return "TZ=<zone> chooses it";
}

bool SetLocalTimeZone(const std::optional<std::string>& zone) {
  if (zone) {
    ::setenv("TZ", zone->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();  // conversions follow it at once
  // Any string is accepted as $TZ here, so this side never returns false.
  return true;
}

int64_t UtcOffsetAt(int64_t seconds) {
  ::tzset();  // localtime_r need not look at TZ again by itself
  const time_t when = static_cast<time_t>(seconds);
  struct tm local {};
  if (::localtime_r(&when, &local) == nullptr) return 0;
  // Positive east of UTC: 3600 at UTC+1 in standard time; 0 if the conversion fails.
  return local.tm_gmtoff;
}

}  // namespace platform
