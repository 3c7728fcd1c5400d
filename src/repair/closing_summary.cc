#include "repair/closing_summary.h"

#include <chrono>

namespace {

constexpr int kFirstYear = 1900;
constexpr int kLastYear = kFirstYear + 255;

}  // namespace

uint32_t ElapsedSeconds(const OpenSegment& segment) {
  const auto elapsed_ms = static_cast<int32_t>(segment.last_tick - segment.start_tick);
  return elapsed_ms > 0 ? static_cast<uint32_t>(elapsed_ms) / 1000 : 0;
}

KorTimeStamp AddSeconds(const KorTimeStamp& time, uint32_t seconds) {
  using namespace std::chrono;
  if (seconds == 0) return time;
  // Fields out of their range carry into the next, as the calendar conversion takes them.
  const year_month_day first_of_month{year{kFirstYear + time.year + time.month / 12},
                                      month{static_cast<unsigned>(time.month % 12 + 1)}, day{1}};
  const sys_seconds sum = sys_days{first_of_month} + days{time.day - 1} + hours{time.hour} +
                          minutes{time.minute} + std::chrono::seconds{time.second} +
                          std::chrono::seconds{seconds};
  const sys_days date = floor<days>(sum);
  const year_month_day calendar{date};
  const int year_number = static_cast<int>(calendar.year());
  if (year_number < kFirstYear || year_number > kLastYear) return time;
  const hh_mm_ss clock{sum - date};
  return {static_cast<uint8_t>(year_number - kFirstYear),
          static_cast<uint8_t>(static_cast<unsigned>(calendar.month()) - 1),
          static_cast<uint8_t>(static_cast<unsigned>(calendar.day())),
          static_cast<uint8_t>(clock.hours().count()),
          static_cast<uint8_t>(clock.minutes().count()),
          static_cast<uint8_t>(clock.seconds().count()),
          time.daylightSaving};
}

KorSummary ClosingSummary(const OpenSegment& segment) {
  KorSummary summary;
  summary.setTag(kTagSummary);
  summary.setSize(KorSummary::kSize);
  summary.setTick(segment.last_tick);
  summary.setStopTime(AddSeconds(segment.start_time, ElapsedSeconds(segment)));
  // The caller makes sure that both offsets lie below 4 GiB.
  summary.setStartPacketOffset(static_cast<uint32_t>(segment.start_offset));
  summary.setPreviousSummaryOffset(static_cast<uint32_t>(segment.previous_summary_offset));
  summary.setSignature(kSummarySignature);
  return summary;
}
