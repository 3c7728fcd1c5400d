// The stop time a repair adds is read back by the merge as the recorder's own was: in a zone with
// daylight saving, the repaired copy merges with the recording after it with the same tick shifts
// as the recording before it was cut.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/merge_engine.h"
#include "merge/merge_observer.h"
#include "repair/repair.h"
#include "samples/recording_builder.h"
#include "support/fake_file_system.h"
#include "support/scoped_time_zone.h"

namespace {

using Bytes = std::vector<uint8_t>;
using test_support::FakeFileSystem;

class TickShifts final : public MergeObserver {
 public:
  void OnSegmentStarted(uint32_t tick_shift) override { shifts.push_back(tick_shift); }
  std::vector<uint32_t> shifts;
};

std::vector<uint32_t> ShiftsOfMerge(FakeFileSystem& files, const std::string& first) {
  files.Remove("/merged.tsd");
  TickShifts observer;
  ChannelSelection selection{{"EEG", true}};
  MergeReport report;
  EXPECT_TRUE(MergeRecordings("/merged.tsd", {first, "/next.tsd"}, selection,
                              {.file_system = &files, .report = &report, .observer = &observer}))
      << report.error_text;
  return observer.shifts;
}

TEST(RepairTimeZoneTest, TheRepairedCopyMergesWithTheTickShiftsOfTheUncutRecording) {
  const test_support::ScopedTimeZone berlin("Europe/Berlin");
  constexpr uint32_t kDay = 86'400'000;  // ms: each recording lasts 24 hours of real time
  struct {
    const char* name;
    KorTimeStamp start;
    KorTimeStamp stop;  // local time, 24 hours after the start
    KorTimeStamp next;  // the next recording's start, an hour after the stop
  } const rows[] = {
      {"over the spring change", MakeTimeStamp(2012, 3, 24, 12, 0, 0),
       MakeTimeStamp(2012, 3, 25, 13, 0, 0), MakeTimeStamp(2012, 3, 25, 14, 0, 0)},
      {"over the autumn change", MakeTimeStamp(2012, 10, 27, 12, 0, 0),
       MakeTimeStamp(2012, 10, 28, 11, 0, 0), MakeTimeStamp(2012, 10, 28, 12, 0, 0)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingBuilder uncut;
    uncut.Channel({.name = "EEG"}).Start(0, row.start).Data(0, 20).TickStamped(kDay);
    uncut.Summary({.tick = kDay, .stopTime = row.stop, .eventCount = 3});
    RecordingBuilder next;
    next.Channel({.name = "EEG"}).Start(0, row.next).Data(0, 20);
    next.Summary({.tick = 60'000, .stopTime = row.next});
    FakeFileSystem files;
    const Bytes whole = uncut.Build();
    files.AddFile("/uncut.tsd", whole);
    files.AddFile("/cut.tsd", Bytes(whole.begin(), whole.end() - KorSummary::kSize));
    files.AddFile("/next.tsd", next.Build());
    const RepairResult repaired = Repair("/cut.tsd", "/repaired.tsd", {.file_system = &files});
    ASSERT_TRUE(repaired.written) << repaired.error;
    ASSERT_TRUE(repaired.plan.closed);
    EXPECT_EQ(repaired.plan.closed->stop_time, row.stop);

    const std::vector<uint32_t> uncut_shifts = ShiftsOfMerge(files, "/uncut.tsd");
    EXPECT_EQ(ShiftsOfMerge(files, "/repaired.tsd"), uncut_shifts);
    // The hour between them is an hour of ticks.
    EXPECT_EQ(uncut_shifts, (std::vector<uint32_t>{0, kDay + 3'600'000}));
  }
}

}  // namespace
