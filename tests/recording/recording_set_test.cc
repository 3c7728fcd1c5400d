/*
 * Tests LoadRecordingSet, which loads a list of recording paths and either orders them by start
 * time or keeps the order given. It also builds a channel selection and sets aside any file that
 * fails to load, together with its error text. The fixture pins the zone to UTC and writes
 * one-channel recordings that differ only in start second and channel name.
 */
#include "recording/recording_set.h"

#include <gtest/gtest.h>

#include "samples/recording_builder.h"
#include "support/scoped_time_zone.h"
#include "support/temp_dir.h"

namespace {

class RecordingSetTest : public testing::Test {
 protected:
  // A recording started at 09:00:`second` on 2012-06-20 with one channel of `channel` at 4 ms.
  std::string Started(const std::string& name, int second, const char* channel = "EEG") {
    RecordingBuilder builder;
    builder.StartTime(MakeTimeStamp(2012, 6, 20, 9, 0, second))
        .Channel({.name = channel, .index = 0x8000})
        .Summary({});
    std::string path = dir_.Path(name);
    builder.WriteFile(path);
    return path;
  }

  test_support::ScopedTimeZone utc_{"UTC"};
  test_support::TempDir dir_;
};

TEST_F(RecordingSetTest, OrdersByStartTimeKeepingTheGivenOrderOfEqualTimes) {
  RecordingBuilder ancient;
  ancient.StartTime(MakeTimeStamp(1900, 1, 1, 0, 0, 0)).Summary({});
  std::string ancient_path = dir_.Path("1900.tsd");
  ancient.WriteFile(ancient_path);

  // Enough recordings that an unstable sort would not get by on insertion sort alone.
  std::vector<std::string> given;
  std::vector<int> seconds;
  for (int i = 0; i < 30; ++i) {
    // Seconds run 2, 1, 0, 2, 1, 0, ..., so ten recordings share each start time and arrive
    // interleaved.
    seconds.push_back(2 - i % 3);
    given.push_back(Started("r" + std::to_string(i) + ".tsd", seconds.back()));
  }
  // Expected order: the 1900 recording, then the second-0, second-1 and second-2 recordings, each
  // group in the order given.
  std::vector<std::string> expected = {ancient_path};
  for (int second = 0; second < 3; ++second) {
    for (size_t i = 0; i < given.size(); ++i) {
      if (seconds[i] == second) expected.push_back(given[i]);
    }
  }
  // Added only after `expected` is built; it must still sort first even though it is given 18th.
  given.insert(given.begin() + 17, ancient_path);
  RecordingSet set = LoadRecordingSet(given, MergeOrder::kByStartTime);
  EXPECT_EQ(set.FileList(), expected);

  RecordingSet as_given = LoadRecordingSet(given, MergeOrder::kAsGiven);
  EXPECT_EQ(as_given.FileList(), given);
}

TEST_F(RecordingSetTest, SelectionCountsTheEarliestStartNotTheFirstGiven) {
  std::string later = Started("later.tsd", 30, "EMG");
  std::string earlier = Started("earlier.tsd", 10, "EEG");
  RecordingSet set = LoadRecordingSet({later, earlier}, MergeOrder::kByStartTime);
  // Only the channel of the recording that is first in the set's order is marked merged: EEG when
  // ordered by start time, EMG when kept as given.
  EXPECT_EQ(set.selection, (ChannelSelection{{"EEG", true}, {"EMG", false}}));

  RecordingSet as_given = LoadRecordingSet({later, earlier}, MergeOrder::kAsGiven);
  EXPECT_EQ(as_given.selection, (ChannelSelection{{"EEG", false}, {"EMG", true}}));
}

TEST_F(RecordingSetTest, KeepsFailuresApartWithTheirErrorText) {
  std::string good = Started("good.tsd", 0);
  std::string missing = dir_.Path("missing.tsd");
  RecordingSet set = LoadRecordingSet({missing, good}, MergeOrder::kByStartTime);
  EXPECT_EQ(set.FileList(), std::vector<std::string>{good});
  ASSERT_EQ(set.failures.size(), 1u);
  EXPECT_EQ(set.failures[0].path, missing);
  EXPECT_EQ(set.failures[0].error_text, missing + " was not found.");
}

}  // namespace
