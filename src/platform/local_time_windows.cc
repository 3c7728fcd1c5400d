#include "platform/local_time.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/wide_text.h"

namespace platform {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar (month 1-12), and
// back: the calendar arithmetic mktime does, without the C library (whose local time is not the
// Windows zone's).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

SYSTEMTIME CivilFromSeconds(int64_t seconds) {
  int64_t days = seconds / kSecondsPerDay;
  int64_t rest = seconds % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t month_index = (5 * day_of_year + 2) / 153;
  const int64_t day = day_of_year - (153 * month_index + 2) / 5 + 1;
  const int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
  const int64_t year = year_of_era + era * 400 + (month <= 2);
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(rest / 3600);
  time.wMinute = static_cast<WORD>(rest / 60 % 60);
  time.wSecond = static_cast<WORD>(rest % 60);
  return time;
}

int64_t SecondsFromCivil(const SYSTEMTIME& time) {
  return DaysFromCivil(time.wYear, time.wMonth, time.wDay) * kSecondsPerDay + time.wHour * 3600 +
         time.wMinute * 60 + time.wSecond;
}

// The zones Windows knows, the system's, the one chosen instead (by a test), and each zone's
// rules for each year asked about, read from Windows once each: reading them anew for every time
// stamp reads the registry each time. Merges on several threads read them.
std::mutex zone_lock;
std::optional<DYNAMIC_TIME_ZONE_INFORMATION> system_zone;
std::optional<DYNAMIC_TIME_ZONE_INFORMATION> chosen_zone;
std::map<std::wstring, DYNAMIC_TIME_ZONE_INFORMATION> known_zones;
std::map<std::pair<std::wstring, int64_t>, TIME_ZONE_INFORMATION> rules_by_zone_and_year;

DYNAMIC_TIME_ZONE_INFORMATION ZoneInUseLocked() {
  if (chosen_zone) return *chosen_zone;
  if (!system_zone) {
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    ::GetDynamicTimeZoneInformation(&zone);
    system_zone = zone;
  }
  return *system_zone;
}

DYNAMIC_TIME_ZONE_INFORMATION CurrentZone() {
  const std::lock_guard<std::mutex> hold(zone_lock);
  return ZoneInUseLocked();
}

// The zone's rules in `year`: its clocks changed in other years on other days, or not at all.
TIME_ZONE_INFORMATION RulesIn(int64_t year) {
  const std::lock_guard<std::mutex> hold(zone_lock);
  DYNAMIC_TIME_ZONE_INFORMATION zone = ZoneInUseLocked();
  const std::pair<std::wstring, int64_t> key(zone.TimeZoneKeyName, year);
  if (const auto known = rules_by_zone_and_year.find(key); known != rules_by_zone_and_year.end()) {
    return known->second;
  }
  TIME_ZONE_INFORMATION rules{};
  if (!::GetTimeZoneInformationForYear(static_cast<USHORT>(year), &zone, &rules)) {
    rules.Bias = zone.Bias;
    rules.StandardBias = zone.StandardBias;
    rules.StandardDate = zone.StandardDate;
    rules.DaylightBias = zone.DaylightBias;
    rules.DaylightDate = zone.DaylightDate;
  }
  rules_by_zone_and_year.emplace(key, rules);
  return rules;
}

}  // namespace

int64_t LocalTimeToSeconds(const LocalCalendarTime& time) {
  // Out-of-range fields carry over as mktime carries them: month 12 is January of the next year,
  // day 0 the last day of the month before.
  const int64_t months = int64_t{time.years_since_1900} * 12 + time.month;
  const int64_t year = 1900 + (months >= 0 ? months / 12 : (months - 11) / 12);
  const int64_t month = months - (year - 1900) * 12;
  const int64_t local =
      (DaysFromCivil(year, month + 1, 1) + time.day_of_month - 1) * kSecondsPerDay +
      int64_t{time.hour} * 3600 + int64_t{time.minute} * 60 + time.second;
  const SYSTEMTIME civil = CivilFromSeconds(local);
  if (civil.wYear < 1970) return -1;
  const TIME_ZONE_INFORMATION rules = RulesIn(civil.wYear);
  const bool has_daylight_time = rules.DaylightDate.wMonth != 0;
  int64_t seconds = 0;
  if (time.daylight_saving > 0 && has_daylight_time) {
    seconds = local + int64_t{rules.Bias + rules.DaylightBias} * 60;
  } else if (time.daylight_saving >= 0) {
    // Standard time asked for, or summer time in a zone that has none: the flag cannot hold,
    // and counts for nothing, as with mktime.
    seconds = local + int64_t{rules.Bias + rules.StandardBias} * 60;
  } else {
    SYSTEMTIME utc{};
    if (!::TzSpecificLocalTimeToSystemTime(&rules, &civil, &utc)) return -1;
    seconds = SecondsFromCivil(utc);
  }
  return seconds < 0 ? -1 : seconds;
}

LocalCalendarTime SecondsToLocalTime(int64_t seconds) {
  const SYSTEMTIME utc = CivilFromSeconds(seconds);
  const TIME_ZONE_INFORMATION rules = RulesIn(utc.wYear);
  SYSTEMTIME local{};
  if (!::SystemTimeToTzSpecificLocalTime(&rules, &utc, &local)) return {70, 0, 1, 0, 0, 0, 0};
  // Summer time is the offset the zone's daylight bias gives, in a zone that has one.
  const int64_t offset = SecondsFromCivil(local) - seconds;
  const bool summer = rules.DaylightDate.wMonth != 0 && rules.DaylightBias != 0 &&
                      offset == -int64_t{rules.Bias + rules.DaylightBias} * 60;
  return {local.wYear - 1900, local.wMonth - 1, local.wDay,    local.wHour,
          local.wMinute,      local.wSecond,    summer ? 1 : 0};
}

std::string LocalTimeZoneName() {
  const DYNAMIC_TIME_ZONE_INFORMATION zone = CurrentZone();
  if (zone.TimeZoneKeyName[0] != L'\0') return Utf8FromWide(zone.TimeZoneKeyName);
  if (zone.StandardName[0] != L'\0') return Utf8FromWide(zone.StandardName);
  return "the system's local time";
}

std::string TimeZoneChoice() {
  return "the time zone set in Windows chooses it";
}

bool SetLocalTimeZone(const std::optional<std::string>& zone) {
  const std::lock_guard<std::mutex> hold(zone_lock);
  if (!zone) {
    chosen_zone.reset();
    return true;
  }
  if (known_zones.empty()) {
    DYNAMIC_TIME_ZONE_INFORMATION known{};
    for (DWORD i = 0; ::EnumDynamicTimeZoneInformation(i, &known) == ERROR_SUCCESS; ++i) {
      known_zones.emplace(known.TimeZoneKeyName, known);
    }
  }
  const auto found = known_zones.find(WideFromUtf8(*zone));
  if (found == known_zones.end()) return false;
  chosen_zone = found->second;
  return true;
}

int64_t UtcOffsetAt(int64_t seconds) {
  const SYSTEMTIME utc = CivilFromSeconds(seconds);
  const TIME_ZONE_INFORMATION rules = RulesIn(utc.wYear);
  SYSTEMTIME local{};
  if (!::SystemTimeToTzSpecificLocalTime(&rules, &utc, &local)) return 0;
  return SecondsFromCivil(local) - seconds;
}

}  // namespace platform
