/*
 * Runs the sample generator and checks the recordings it writes: each packet against the rules a
 * merge relies on, the gaps and clocks between consecutive files, repeatability under a seed, and
 * how existing files and links in the target folder are handled. CheckRecording walks one file and
 * fills in a RecordingSpan. The first test then compares the spans of neighbouring files, so it
 * needs them in file order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cli/programs.h"
#include "platform/native_path.h"
#include "recording/loaded_recording.h"
#include "recording/time_stamp.h"
#include "support/files.h"
#include "support/packets.h"
#include "support/temp_dir.h"

namespace {

using ::testing::HasSubstr;

// The name of file n in the folder, with n counting from 1.
std::string PartPath(const test_support::TempDir& dir, int n) {
  return dir.Path("subject01_part" + std::to_string(n) + ".tsd");
}

// What a recording says about its first and last instant, for checks across files.
struct RecordingSpan {
  // Start of the first segment and stop of the last, both in seconds from TimeStampToSeconds and
  // in ticks. segments counts the summaries seen.
  int64_t start_seconds = 0;
  uint32_t start_tick = 0;
  int64_t stop_seconds = 0;
  uint32_t stop_tick = 0;
  int segments = 0;
};

// Walks every packet of a sample recording and checks it the way a merge will rely on it:
// framing, segment links, counts, ticks against calendar time, and samples against time.
void CheckRecording(const std::string& path, RecordingSpan& span) {
  SCOPED_TRACE(path);
  LoadedRecording info;
  ASSERT_TRUE(info.Load(path)) << info.ErrorText();
  EXPECT_EQ(info.Header()->release(), 5u);
  const std::vector<uint8_t> bytes = test_support::ReadBytes(path);
  const test_support::ParsedRecording parsed = test_support::ParseRecording(bytes);
  EXPECT_TRUE(parsed.rest.empty()) << "bytes after the last whole packet";

  uint64_t start_offset = 0, last_summary = 0;
  uint32_t start_tick = 0, events = 0, epochs = 0;
  int64_t start_seconds = 0;
  std::map<uint16_t, uint64_t> samples;  // per data tag, in the current segment
  std::map<uint16_t, int> short_packets;
  std::map<uint16_t, int> structures;
  std::vector<uint32_t> event_ticks;
  // The first ChannelCount packets are the channel headers, so the stream must hold at least that
  // many.
  ASSERT_GE(parsed.packets.size(), info.ChannelCount());
  // The packet stream, after the channel headers.
  for (size_t at = info.ChannelCount(); at < parsed.packets.size(); ++at) {
    const test_support::FilePacket& packet = parsed.packets[at];
    const uint16_t tag = packet.Tag();
    const uint16_t size = packet.Size();
    if (tag & kDataPacketBit) {
      const int32_t slot = info.ChannelSlot(tag & ~kDataPacketBit);
      ASSERT_GE(slot, 0) << tag;
      EXPECT_NE(info.Channel(slot).active(), 0u) << tag;
      EXPECT_EQ(size % 2, 0);
      // The size includes 4 bytes ahead of the 16-bit samples: size 124 holds 60 samples, the
      // fewest that do not count as short, and size 516 holds the largest allowed, 256.
      const uint32_t count = (size - 4u) / 2;
      EXPECT_LE(count, 256u);
      // Short packets are counted per channel, and the summary check allows at most one in each
      // segment.
      if (count < 60) ++short_packets[tag];
      samples[tag] += count;
    } else if (tag == kTagStart) {
      const auto start = packet.AsStart();
      // Each start links back to the previous summary. The first start links to 0, since
      // last_summary starts at 0.
      EXPECT_EQ(start.previousSummaryOffset(), last_summary);
      start_offset = packet.offset;
      start_tick = start.tick();
      start_seconds = TimeStampToSeconds(start.startTime());
      // Only the first start sets the span's start; later segments move only its stop.
      if (span.segments == 0) span = {start_seconds, start_tick, 0, 0, 0};
      // These tallies restart for each segment. events and epochs keep running across the file,
      // because the summaries hold running totals.
      samples.clear();
      short_packets.clear();
      structures.clear();
      event_ticks.clear();
    } else if (tag == kTagTickStamped) {
      event_ticks.push_back(packet.AsTick().tick());
      ++events;
    } else if (tag == kTagSummary) {
      ASSERT_NE(start_offset, 0u) << "summary without a start";
      const auto summary = packet.AsSummary();
      const uint32_t stop_tick = summary.tick();
      const int64_t stop_seconds = TimeStampToSeconds(summary.stopTime());
      // Ticks count milliseconds here: ticks 1000 to 61000 must match a calendar difference of 60
      // seconds.
      const uint32_t duration_ms = stop_tick - start_tick;
      EXPECT_EQ(duration_ms, (stop_seconds - start_seconds) * 1000);
      for (uint32_t tick : event_ticks) EXPECT_LE(tick - start_tick, duration_ms) << tick;
      // One epoch for each whole 30 s of each segment, added up across segments: 95 s then 70 s
      // give 3, then 5.
      epochs += duration_ms / 30'000;
      EXPECT_EQ(summary.epochCount(), epochs);
      EXPECT_EQ(summary.eventCount(), events);
      EXPECT_EQ(summary.startPacketOffset(), start_offset);
      EXPECT_EQ(summary.previousSummaryOffset(), last_summary);
      for (size_t i = 0; i < info.ChannelCount(); ++i) {
        const KorChannelHeader& channel = info.Channel(i);
        // An active channel holds exactly the duration divided by its sample interval, so 60000 ms
        // at interval 4 gives 15000 samples. An inactive channel holds none.
        const uint64_t expected = channel.active() ? duration_ms / channel.sampleInterval() : 0;
        EXPECT_EQ(samples[channel.index()], expected) << channel.name();
        EXPECT_LE(short_packets[channel.index()], 1) << channel.name();
      }
      // Each segment carries exactly one filter and one table structure packet.
      EXPECT_EQ(structures[kTagFilter], 1);
      EXPECT_EQ(structures[kTagTable], 1);
      last_summary = packet.offset;
      ++span.segments;
      span.stop_seconds = stop_seconds;
      span.stop_tick = stop_tick;
    } else {
      ++structures[tag];
      if (tag == kTagVersioned6 || tag == kTagVersioned7) {
        EXPECT_LE(packet.As<VersionedPacketFields>().structureVersion(), 7);
      } else {
        EXPECT_TRUE(tag == kTagFilter || tag == kTagTable) << tag;
      }
    }
  }
  // The file ends with its last summary, so that summary starts one summary size before the end.
  EXPECT_EQ(last_summary, bytes.size() - KorSummary::kSize);
}

TEST(SampleRecordings, AreConsistentConsecutiveRecordings) {
  test_support::TempDir dir;
  const test_support::ProcessResult written =
      RunSamples({dir.Root(), "--files", "4", "--minutes", "3", "--seed", "11"});
  ASSERT_EQ(written.exit_code, 0) << written.err;

  std::vector<RecordingSpan> spans(4);
  for (int n = 1; n <= 4; ++n)
    ASSERT_NO_FATAL_FAILURE(CheckRecording(PartPath(dir, n), spans[n - 1]));
  int multi_segment = 0, clock_continues = 0, clock_restarts = 0;
  for (size_t f = 0; f < spans.size(); ++f) {
    if (spans[f].segments > 1) ++multi_segment;
    if (f == 0) continue;
    const int64_t gap = spans[f].start_seconds - spans[f - 1].stop_seconds;
    // Consecutive files are 1 to 10 minutes apart.
    EXPECT_GE(gap, 60);
    EXPECT_LE(gap, 600);
    const uint32_t tick_gap = spans[f].start_tick - spans[f - 1].stop_tick;
    // The clock continues when the tick gap equals the calendar gap in milliseconds, such as
    // 120000 ticks for 120 s. Any other gap means the clock restarted.
    if (tick_gap == gap * 1000) {
      ++clock_continues;
    } else {
      ++clock_restarts;
    }
  }
  // The run with seed 11 must show each case at least once: a file with several segments, a clock
  // that continues and a clock that restarts.
  EXPECT_GE(multi_segment, 1);
  EXPECT_GE(clock_continues, 1);
  EXPECT_GE(clock_restarts, 1);  // the merge has to shift these ticks
}

TEST(SampleRecordings, SameSeedWritesTheSameBytes) {
  test_support::TempDir first, second, other;
  auto run = [&](const test_support::TempDir& dir, const std::string& seed) {
    std::vector<std::string> arguments = {dir.Root(), "--files", "3", "--minutes",
                                          "2",        "--seed",  seed};
    return RunSamples(arguments);
  };
  const test_support::ProcessResult result = run(first, "5");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  ASSERT_EQ(run(second, "5").exit_code, 0);
  ASSERT_EQ(run(other, "6").exit_code, 0);

  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const std::string path = PartPath(first, n);
    // The generator reports each file with its size on standard output.
    EXPECT_THAT(
        result.out,
        HasSubstr(path + "\t" + std::to_string(std::filesystem::file_size(path)) + " bytes\n"));
    EXPECT_EQ(test_support::ReadBytes(path), test_support::ReadBytes(PartPath(second, n)));
    // A different seed changes every file, and the files it writes must still load.
    EXPECT_NE(test_support::ReadBytes(path), test_support::ReadBytes(PartPath(other, n)));
    LoadedRecording info;
    EXPECT_TRUE(info.Load(PartPath(other, n))) << info.ErrorText();
  }
}

TEST(SampleRecordings, ExistingFilesAreReplacedOnlyWithForce) {
  test_support::TempDir dir;
  ASSERT_EQ(RunSamples({dir.Root(), "--files", "2", "--minutes", "1", "--seed", "1"}).exit_code, 0);
  const std::vector<uint8_t> original = test_support::ReadBytes(PartPath(dir, 2));

  const test_support::ProcessResult refused =
      RunSamples({dir.Root(), "--files", "2", "--minutes", "1", "--seed", "2"});
  // Without --force the run stops at the existing files and leaves part 2 as it was.
  EXPECT_NE(refused.exit_code, 0);
  EXPECT_THAT(refused.err, HasSubstr(PartPath(dir, 1) + " exists already"));
  EXPECT_EQ(test_support::ReadBytes(PartPath(dir, 2)), original);

  const test_support::ProcessResult forced =
      RunSamples({dir.Root(), "--files", "2", "--minutes", "1", "--seed", "2", "--force"});
  EXPECT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_NE(test_support::ReadBytes(PartPath(dir, 2)), original);
}

// What --force replaces is the name in DIR: a link there is replaced, and what it leads to
// outside DIR is never written.
TEST(SampleRecordings, ForceReplacesLinksWithoutWritingThrough) {
  test_support::TempDir dir;
  test_support::TempDir outside;
  const std::string target = outside.Path("target.txt");
  const std::string hard_target = outside.Path("hard.txt");
  test_support::WriteText(target, "not a recording");
  test_support::WriteText(hard_target, "not a recording either");
  // Where no symbolic link can be made, part 1 is a plain file instead, so replacing it is still
  // tested.
  if (!test_support::MakeSymbolicLink(target, PartPath(dir, 1))) {
    test_support::WriteText(PartPath(dir, 1), "no link could be made here");
  }
  // Part 2 shares its data with hard.txt outside DIR, so writing through it would change that
  // file.
  std::filesystem::create_hard_link(platform::NativePath(hard_target),
                                    platform::NativePath(PartPath(dir, 2)));

  const test_support::ProcessResult forced =
      RunSamples({dir.Root(), "--files", "2", "--minutes", "1", "--force"});
  ASSERT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_EQ(test_support::ReadText(target), "not a recording");
  EXPECT_EQ(test_support::ReadText(hard_target), "not a recording either");
  for (int n = 1; n <= 2; ++n) {
    // Each name now holds a regular file of its own, not a link.
    EXPECT_FALSE(std::filesystem::is_symlink(PartPath(dir, n)));
    LoadedRecording recording;
    EXPECT_TRUE(recording.Load(PartPath(dir, n))) << recording.ErrorText();
  }
}

TEST(SampleRecordings, SizeOptionSetsTheFileSize) {
  test_support::TempDir dir;
  const test_support::ProcessResult result =
      RunSamples({dir.Root(), "--files", "2", "--size-mib", "3"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  for (int n = 1; n <= 2; ++n) {
    const double mib =
        static_cast<double>(std::filesystem::file_size(PartPath(dir, n))) / (1 << 20);
    // Within 0.03 MiB of the 3 MiB asked for, about 31 KiB either way.
    EXPECT_NEAR(mib, 3.0, 0.03) << n;
  }
}

}  // namespace
