#include "repair/closing_summary.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/local_time.h"
#include "recording/time_stamp.h"

namespace {

constexpr int kFirstYear = 1900;
constexpr int kLastYear = kFirstYear + 255;
constexpr KorTimeStamp kLastStamp{255, 11, 31, 23, 59, 59, -1};

// Fields of the summary packet a repair replaces, as the bytes that end them.
constexpr size_t kStopTimeEnd = KorSummary::kStopTimeOffset + KorTimeStamp::kSize;
constexpr size_t kCountsEnd = KorSummary::kAuxCountOffset + 4;

struct Stop {
  KorTimeStamp time;
  uint32_t duration_seconds;
};

// `time` plus `seconds` on the calendar, the fields carried over as a calendar does: for a start
// that no time zone can place (before 1970). `time` itself past 2155.
Stop AddCalendarSeconds(const KorTimeStamp& time, uint32_t seconds) {
  using namespace std::chrono;
  if (seconds == 0) return {time, 0};
  // Fields out of their range carry into the next, as the calendar conversion takes them.
  const year_month_day first_of_month{year{kFirstYear + time.year + time.month / 12},
                                      month{static_cast<unsigned>(time.month % 12 + 1)}, day{1}};
  const sys_seconds sum = sys_days{first_of_month} + days{time.day - 1} + hours{time.hour} +
                          minutes{time.minute} + std::chrono::seconds{time.second} +
                          std::chrono::seconds{seconds};
  const sys_days date = floor<days>(sum);
  const year_month_day calendar{date};
  const int year_number = static_cast<int>(calendar.year());
  if (year_number < kFirstYear || year_number > kLastYear) return {time, 0};
  const hh_mm_ss clock{sum - date};
  return {
      {static_cast<uint8_t>(year_number - kFirstYear),
       static_cast<uint8_t>(static_cast<unsigned>(calendar.month()) - 1),
       static_cast<uint8_t>(static_cast<unsigned>(calendar.day())),
       static_cast<uint8_t>(clock.hours().count()), static_cast<uint8_t>(clock.minutes().count()),
       static_cast<uint8_t>(clock.seconds().count()), time.daylightSaving},
      seconds};
}

bool HasFields(const platform::LocalCalendarTime& local, const KorTimeStamp& stamp) {
  return local.years_since_1900 == stamp.year && local.month == stamp.month &&
         local.day_of_month == stamp.day && local.hour == stamp.hour &&
         local.minute == stamp.minute && local.second == stamp.second;
}

// Whether the clocks show `stop` twice (in the hour that repeats when they go back): left to the
// zone, its flag could then be read either way, and differently from one reading to the next.
bool ShownTwice(KorTimeStamp stop) {
  int64_t seconds[2] = {};
  for (const int flag : {0, 1}) {
    stop.daylightSaving = static_cast<int8_t>(flag);
    seconds[flag] = TimeStampToSeconds(stop);
    if (seconds[flag] < 0 || !HasFields(platform::SecondsToLocalTime(seconds[flag]), stop)) {
      return false;
    }
  }
  return seconds[0] != seconds[1];
}

// The local time `elapsed` seconds after `start`, written so that the merge reads back exactly
// those seconds: across a daylight-saving change the calendar fields alone would be an hour off.
Stop StopAfter(const KorTimeStamp& start, uint32_t elapsed) {
  const int64_t start_seconds = TimeStampToSeconds(start);
  if (start_seconds < 0) return AddCalendarSeconds(start, elapsed);
  int64_t stop_seconds = start_seconds + elapsed;
  // Clamped rather than refused: the kept recording matters more than how long its end lasted.
  const int64_t last = TimeStampToSeconds(kLastStamp);
  if (stop_seconds > last) stop_seconds = std::max(start_seconds, last);
  const platform::LocalCalendarTime local = platform::SecondsToLocalTime(stop_seconds);
  if (local.years_since_1900 < 0 || local.years_since_1900 > kLastYear - kFirstYear) {
    return {start, 0};
  }
  KorTimeStamp stop{static_cast<uint8_t>(local.years_since_1900),
                    static_cast<uint8_t>(local.month),
                    static_cast<uint8_t>(local.day_of_month),
                    static_cast<uint8_t>(local.hour),
                    static_cast<uint8_t>(local.minute),
                    static_cast<uint8_t>(local.second),
                    -1};
  // The recorder's way of leaving daylight saving to the zone is kept where the zone then reads
  // the time unambiguously; in the hour that repeats, the flag says which one it is.
  if (start.daylightSaving >= 0 || ShownTwice(stop)) {
    stop.daylightSaving = static_cast<int8_t>(local.daylight_saving);
  }
  return {stop, static_cast<uint32_t>(stop_seconds - start_seconds)};
}

// How many bytes of `remains` the recorder wrote, as far as can be told. A file cut short holds
// what was written; a whole packet whose signature is wrong may end in zeros that were never
// written (space the file system reserved), and they prove nothing.
size_t WrittenBytes(const SummaryRemains& remains) {
  size_t written = std::min(remains.length, remains.bytes.size());
  if (written < KorSummary::kSize) return written;
  while (written > 0 && remains.bytes[written - 1] == 0) --written;
  return written;
}

uint32_t SecondsBetween(const KorTimeStamp& start, const KorTimeStamp& stop, uint32_t fallback) {
  const int64_t from = TimeStampToSeconds(start);
  const int64_t to = TimeStampToSeconds(stop);
  if (from < 0 || to < 0) return fallback;
  return static_cast<uint32_t>(
      std::clamp<int64_t>(to - from, 0, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

uint32_t ElapsedSeconds(const OpenSegment& segment) {
  const auto elapsed_ms = static_cast<int32_t>(segment.last_tick - segment.start_tick);
  return elapsed_ms > 0 ? static_cast<uint32_t>(elapsed_ms) / 1000 : 0;
}

Closing CloseSegment(const OpenSegment& segment, const std::optional<SummaryRemains>& remains) {
  Closing closing;
  KorSummary& summary = closing.summary;
  summary.setTag(kTagSummary);
  summary.setSize(KorSummary::kSize);
  const size_t written = remains ? WrittenBytes(*remains) : 0;
  const SummaryPacketReader recorded(remains ? remains->bytes.data() : summary.data());
  if (written >= kStopTimeEnd) {
    // The recorder's own tick and stop time: one instant, taken together.
    summary.setTick(recorded.tick());
    summary.setStopTime(recorded.stopTime());
    OpenSegment ended = segment;
    ended.last_tick = recorded.tick();
    closing.duration_seconds =
        SecondsBetween(segment.start_time, recorded.stopTime(), ElapsedSeconds(ended));
    closing.tick_and_stop_kept = true;
  } else {
    const Stop stop = StopAfter(segment.start_time, ElapsedSeconds(segment));
    summary.setTick(segment.last_tick);
    summary.setStopTime(stop.time);
    closing.duration_seconds = stop.duration_seconds;
  }
  if (written >= kCountsEnd) {
    summary.setEpochCount(recorded.epochCount());
    summary.setEventCount(recorded.eventCount());
    summary.setAuxCount(recorded.auxCount());
    closing.counts_kept = true;
  }
  // The caller makes sure that both offsets lie below 4 GiB.
  summary.setStartPacketOffset(static_cast<uint32_t>(segment.start_offset));
  summary.setPreviousSummaryOffset(static_cast<uint32_t>(segment.previous_summary_offset));
  summary.setSignature(kSummarySignature);
  return closing;
}
