/*
 * Tests how LoadedRecording reads a recording: it measures the file, keeps the header, channel
 * headers and summary, and closes the file, on success and on failure. Recordings come from
 * RecordingBuilder in a temporary directory. A FakeFileSystem over the real one counts open files
 * and bytes read, and can inject errors. Further tests cover the StartsBefore ordering and
 * SampleRateHz.
 */
#include "recording/loaded_recording.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/file_error.h"
#include "platform/number_text.h"
#include "recording/load_recording.h"
#include "samples/recording_builder.h"
#include "support/fake_file_system.h"
#include "support/scoped_time_zone.h"
#include "support/temp_dir.h"

namespace {

TEST(LoadedRecordingLoad, MeasuresTheFileAndClosesIt) {
  test_support::TempDir dir;
  RecordingBuilder builder;
  builder.Channel({.name = "EEG", .index = 0x8000})
      .Start(0, MakeTimeStamp(2012, 6, 20, 9, 0, 0))
      .Data(0, 100)
      .Summary({.eventCount = 3});
  std::string path = dir.Path("rec.tsd");
  builder.WriteFile(path);

  // Wrapping the real file system lets the test count open handles while the bytes still come from
  // disk.
  test_support::FakeFileSystem files(&platform::DefaultFileSystem());
  LoadedRecording recording(files);
  ASSERT_TRUE(recording.Load(path)) << recording.ErrorText();
  EXPECT_EQ(recording.FileSize(), std::filesystem::file_size(path));
  // Header and summary stay readable after the file is closed, so Load keeps them.
  EXPECT_FALSE(recording.IsOpen());
  EXPECT_EQ(files.OpenFiles(), 0);
  ASSERT_NE(recording.Header(), nullptr);
  ASSERT_NE(recording.Summary(), nullptr);
  EXPECT_EQ(recording.Summary()->eventCount(), 3u);
  EXPECT_EQ(recording.ChannelCount(), 1u);
}

TEST(LoadedRecordingLoad, FailedLoadReportsAndForgetsTheSize) {
  test_support::TempDir dir;
  RecordingBuilder builder;
  builder.Summary({});
  std::string good = dir.Path("good.tsd");
  builder.WriteFile(good);
  std::string missing = dir.Path("missing.tsd");

  LoadedRecording recording;
  ASSERT_TRUE(recording.Load(good));
  // 576 bytes is 512 of file header plus a 64-byte summary; checking it here makes the drop to 0
  // below a real reset.
  ASSERT_EQ(recording.FileSize(), 576u);
  EXPECT_FALSE(recording.Load(missing));
  EXPECT_EQ(recording.FileSize(), 0u);
  EXPECT_EQ(recording.ErrorText(), missing + " was not found.");
  EXPECT_FALSE(recording.IsOpen());
}

TEST(LoadedRecordingLoad, FailureToMeasureIsAFailedLoad) {
  test_support::TempDir dir;
  RecordingBuilder builder;
  builder.Summary({});
  std::string path = dir.Path("rec.tsd");
  builder.WriteFile(path);

  // Measuring fails while the summary is read, or when the loaded file is measured at the end.
  for (test_support::Operation operation :
       {test_support::Operation::kLength, test_support::Operation::kIdentity}) {
    test_support::FakeFileSystem files(&platform::DefaultFileSystem());
    files.Fail({.operations = {operation}, .error = EIO});
    LoadedRecording recording(files);
    EXPECT_FALSE(recording.Load(path));
    EXPECT_EQ(recording.FileSize(), 0u);
    // Either measuring failure is reported as a read error on the path, worded as FileError words
    // it for EIO.
    EXPECT_EQ(
        recording.ErrorText(),
        platform::FileError::FromErrno(EIO, platform::FileError::Operation::kRead, path).Text());
    EXPECT_FALSE(recording.IsOpen());
    EXPECT_EQ(files.OpenFiles(), 0);
    // Confirms that the fault fired, so the load did not fail for some other reason.
    EXPECT_TRUE(files.FaultInjected());
  }
}

// A 5 GiB file that is all hole between its channel headers and its summary.
TEST(LoadedRecordingLoad, ReadsOnlyHeadersAndSummaryOfAHugeFile) {
  test_support::TempDir dir;
  RecordingBuilder builder;
  builder.Channel({.name = "EEG", .index = 0x8000}).Channel({.name = "EMG", .index = 0x8001});
  std::string path = dir.Path("huge.tsd");
  builder.WriteFile(path);
  // 5 GiB is beyond 32 bits, so FileSize must carry 64-bit sizes.
  constexpr uint64_t kLength = 5ull << 30;
  std::filesystem::resize_file(path, kLength);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<uint8_t> summary = RecordingBuilder::SummaryBytes({.epochCount = 9}, 0, 0);
    // The summary fills the last bytes of the file, so Load must find it there.
    file.seekp(static_cast<std::streamoff>(kLength - summary.size()));
    file.write(reinterpret_cast<const char*>(summary.data()),
               static_cast<std::streamsize>(summary.size()));
    ASSERT_TRUE(file.flush());
  }

  test_support::FakeFileSystem files(&platform::DefaultFileSystem());
  LoadedRecording recording(files);
  ASSERT_TRUE(recording.Load(path)) << recording.ErrorText();
  EXPECT_EQ(recording.FileSize(), kLength);
  EXPECT_EQ(recording.Summary()->epochCount(), 9u);
  // 512 bytes of file header, 64 for each of the two channel headers and 64 for the summary: 704
  // bytes out of 5 GiB, so the zero-filled middle is never read.
  EXPECT_EQ(files.BytesRead(), 512u + 2 * 64 + 64);
}

TEST(StartsBefore, IsAStrictWeakOrderOnStartTimes) {
  // Start times convert through the local zone, which is pinned to UTC so the result is fixed.
  test_support::ScopedTimeZone utc("UTC");
  test_support::TempDir dir;
  auto started = [&dir](const char* name, const KorTimeStamp& time) {
    RecordingBuilder builder;
    builder.StartTime(time).Summary({});
    return LoadRecording(dir, name, builder);
  };
  auto early = started("early.tsd", MakeTimeStamp(2012, 6, 20, 9, 0, 0));
  auto same = started("same.tsd", MakeTimeStamp(2012, 6, 20, 9, 0, 0));
  auto later = started("later.tsd", MakeTimeStamp(2012, 6, 20, 9, 0, 1));
  auto unrepresentable = started("1900.tsd", MakeTimeStamp(1900, 1, 1, 0, 0, 0));

  for (const LoadedRecording* r : {early.get(), same.get(), later.get(), unrepresentable.get()}) {
    // No recording starts before itself, not even one whose start cannot be converted.
    EXPECT_FALSE(StartsBefore(*r, *r)) << r->FilePath();
  }
  EXPECT_TRUE(StartsBefore(*early, *later));
  EXPECT_FALSE(StartsBefore(*later, *early));
  EXPECT_FALSE(StartsBefore(*early, *same));
  EXPECT_FALSE(StartsBefore(*same, *early));
  // A 1900 start cannot become seconds since 1970 (TimeStampToSeconds gives -1), yet it still
  // orders before every 2012 start.
  EXPECT_TRUE(StartsBefore(*unrepresentable, *early));
  EXPECT_FALSE(StartsBefore(*early, *unrepresentable));
}

TEST(SampleRateHz, IsAThousandOverTheInterval) {
  struct Case {
    uint32_t interval;
    const char* printed;  // as the details line prints it, "%6lg"
  } cases[] = {
      {4, "   250"},  {1000, "     1"}, {1, "  1000"},
      {3, "333.333"}, {0, "   inf"},    {0xFFFFFFFF, "2.32831e-07"},  // unsigned: never negative
  };
  // The rate is 1000 over the interval: 4 gives 250, 3 gives 333.333, 0 gives inf and 4294967295
  // gives about 2.33e-07. Results shorter than six characters are padded on the left.
  for (const Case& c : cases) {
    KorChannelHeader channel = RecordingBuilder::ChannelHeader({.sampleInterval = c.interval});
    EXPECT_EQ(platform::RightAligned(platform::GeneralText(SampleRateHz(channel)), 6), c.printed)
        << c.interval;
  }
  KorChannelHeader four = RecordingBuilder::ChannelHeader({.sampleInterval = 4});
  EXPECT_EQ(SampleRateHz(four), 250.0);
  KorChannelHeader zero = RecordingBuilder::ChannelHeader({.sampleInterval = 0});
  // A zero interval divides to positive infinity rather than giving an error.
  EXPECT_TRUE(std::isinf(SampleRateHz(zero)) && SampleRateHz(zero) > 0);
}

}  // namespace
