// Segment chaining across merged files: offsets re-linked to the output, counts carried
// forward, and each later file's clock ticks continued from the one before.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "merge_test_support.h"

namespace merge_test {
namespace {

constexpr char kNotSorted[] = "WARNING: files are not sorted chronological";
constexpr char kTooLarge[] =
    "WARNING: time between recordings is too large (>2 days): concatenating data.";
constexpr char kShifting[] = "WARNING: shifting internal clock tick values";

// One segment from `start` seconds with `start_tick`, a tick-stamped packet 5 ms in, and a
// summary 100 ms (and 100 s) later; optionally a tick-stamped packet before the start packet.
RecordingBuilder Segment(int64_t start, uint32_t start_tick,
                         const RecordingBuilder::SummaryFields& counts = {},
                         bool tick_before_start = false) {
  RecordingBuilder builder;
  builder.StartTime(StampAt(start));
  if (tick_before_start) builder.TickStamped(7);
  builder.Start(start_tick, StampAt(start));
  builder.TickStamped(start_tick + 5);
  RecordingBuilder::SummaryFields summary = counts;
  summary.tick = start_tick + 100;
  summary.stopTime = StampAt(start + 100);
  builder.Summary(summary);
  return builder;
}

// The first file: its summary has tick `summary_tick` and stops at 1000 s.
RecordingBuilder FirstFile(uint32_t summary_tick) {
  RecordingBuilder builder;
  builder.StartTime(StampAt(0));
  builder.Start(summary_tick - 1000000, StampAt(0));
  builder.Summary({.tick = summary_tick, .stopTime = StampAt(1000)});
  return builder;
}

struct TickCase {
  const char* name;
  uint32_t summary_tick;  // of the first file, which stops at 1000 s
  int64_t gap;            // seconds from that stop to the second file's start
  uint32_t start_tick;    // of the second file's start packet
  uint32_t expected_start_tick;
  std::vector<std::string> lines;
};

class TickAlignment : public MergeTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TickAlignment, MovesTheLaterFilesTicksWithItsStartPacket) {
  const TickCase& c = GetParam();
  RecordingBuilder first = FirstFile(c.summary_tick);
  RecordingBuilder second = Segment(1000 + c.gap, c.start_tick, {}, /*tick_before_start=*/true);

  MergeResult result = Merge({Write(first), Write(second)}, {});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  const ParsedRecording out = result.Parsed();
  const std::vector<FilePacket> starts = out.WithTag(kTagStart);
  const std::vector<FilePacket> ticks = out.WithTag(kTagTickStamped);
  const std::vector<FilePacket> summaries = out.WithTag(kTagSummary);
  ASSERT_EQ(starts.size(), 2u);
  ASSERT_EQ(ticks.size(), 2u);
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(starts[1].AsStart().tick(), c.expected_start_tick);
  EXPECT_EQ(ticks[0].AsTick().tick(), 7u) << "before the start packet nothing moves";
  EXPECT_EQ(ticks[1].AsTick().tick(), c.expected_start_tick + 5u);
  EXPECT_EQ(summaries[1].AsSummary().tick(), c.expected_start_tick + 100u);
  EXPECT_EQ(summaries[0].AsSummary().tick(), c.summary_tick);
  EXPECT_EQ(result.Lines(), c.lines);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, TickAlignment,
    ::testing::Values(
        // name, summary tick, gap s, start tick, start tick written, lines
        TickCase{"HourLaterFromTickZero", 1000000, 3600, 0, 4600000, {kShifting}},
        TickCase{"AgreesAtTheLowEndOfTheBand", 1000000, 3600, 4591000, 4591000, {}},
        TickCase{"AgreesExactly", 1000000, 3600, 4600000, 4600000, {}},
        TickCase{"AgreesAtTheHighEndOfTheBand", 1000000, 3600, 4609000, 4609000, {}},
        TickCase{"JustBelowTheBand", 1000000, 3600, 4589999, 4600000, {kShifting}},
        TickCase{"JustAboveTheBand", 1000000, 3600, 4610001, 4600000, {kShifting}},
        // The tick difference is taken in whichever order makes it non-negative.
        TickCase{"StartTickSlightlyBelowSummaryTick", 1000000, 0, 995000, 995000, {}},
        TickCase{"StartTickFarBelowSummaryTick", 1000000, 0, 900000, 1000000, {kShifting}},
        TickCase{"TwoDaysTakesTheCalendarPath", 1000000, 172800, 0, 173800000, {kShifting}},
        TickCase{"TwoDaysAgreeing", 1000000, 172800, 173800000, 173800000, {}},
        TickCase{"TwoDaysAndASecondIsButted", 1000000, 172801, 0, 1000000, {kTooLarge, kShifting}},
        TickCase{"TwoDaysAndASecondAlreadyButted", 1000000, 172801, 1000000, 1000000, {kTooLarge}},
        TickCase{"OneSecondEarlierIsButted", 1000000, -1, 0, 1000000, {kNotSorted, kShifting}},
        TickCase{"OneSecondEarlierWithAgreeingTicks", 1000000, -1, 999000, 1000000, {kNotSorted, kShifting}},
        TickCase{"OneSecondEarlierSameTick", 1000000, -1, 1000000, 1000000, {kNotSorted}},
        // Modulo 2^32: the new tick, the shift and the shifted ticks all wrap.
        TickCase{"NewTickWraps", 0xFFFFFF00, 3600, 0, 3599744, {kShifting}},
        TickCase{"ShiftedTicksWrap", 1000000, 3600, 0xFFFFFFF0, 4600000, {kShifting}}),
    [](const ::testing::TestParamInfo<TickCase>& row) { return row.param.name; });
// clang-format on

TEST_F(MergeTest, FirstStartPacketOfTheRunLinksToNothingAndKeepsItsTick) {
  RecordingBuilder first;
  std::vector<uint8_t> start(StartPacketView::kRecordedSize, 0);
  StartPacketView fields(start.data());
  fields.setTick(12345);
  fields.setPreviousSummaryOffset(0xDEADBEEF);  // a link that means nothing here
  fields.setStartTime(StampAt(0));
  first.WholePacket(kTagStart, start).Summary({});
  const std::string path = Write(first);

  MergeResult result = Merge({path}, {});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  const std::vector<FilePacket> starts = result.Parsed().WithTag(kTagStart);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].AsStart().tick(), 12345u);
  EXPECT_EQ(starts[0].AsStart().previousSummaryOffset(), 0u);
  EXPECT_TRUE(result.Lines().empty());
  // The input itself is damaged, and the merge says so; its summary's startPacketOffset of 0
  // is only a remark (a link never written), so it gives no warning.
  const std::string damaged = "WARNING: " + path + ": damaged: ";
  EXPECT_EQ(result.DamageLines(),
            (std::vector<std::string>{
                damaged + "start packet at offset 512: previousSummaryOffset is 3735928559, but "
                          "there is no summary packet before it (0)"}));
}

// A file without a summary at its end is no recording: the run ends there, before a later file
// could start the chain as if it were the first.
TEST_F(MergeTest, FileWithoutSummaryEndsTheRunBeforeTheNextFile) {
  RecordingBuilder first;
  first.Start(0, StampAt(0)).TickStamped(5);
  RecordingBuilder second = Segment(999999, 77, {.epochCount = 7, .eventCount = 4});
  const std::vector<std::string> files = {Write(first), Write(second)};

  MergeResult result = Merge(files, {});

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.report.error_text, files[0] + ": " + kNoSummaryAtEnd);
  EXPECT_EQ(result.observer.files, std::vector<std::string>{"0 " + files[0]});
  EXPECT_TRUE(result.Lines().empty());
}

struct Counts {
  uint32_t epochs, events, aux;
  bool operator==(const Counts&) const = default;
};

Counts CountsOf(const FilePacket& summary) {
  const auto fields = summary.AsSummary();
  return {fields.epochCount(), fields.eventCount(), fields.auxCount()};
}

void PrintTo(const Counts& c, std::ostream* os) {
  *os << "{" << c.epochs << ", " << c.events << ", " << c.aux << "}";
}

TEST_F(MergeTest, CountsRunOnFromFileToFile) {
  RecordingBuilder first = Segment(0, 0, {.epochCount = 10, .eventCount = 3, .auxCount = 1});
  RecordingBuilder second = Segment(100, 100, {.epochCount = 7, .eventCount = 4, .auxCount = 2});

  MergeResult result = Merge({Write(first), Write(second)}, {});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  const std::vector<FilePacket> summaries = result.Parsed().WithTag(kTagSummary);
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(CountsOf(summaries[0]), (Counts{10, 3, 1}));
  EXPECT_EQ(CountsOf(summaries[1]), (Counts{17, 7, 3}));
}

// Only the first summary of each later file gets the counts before it; the rest are as read.
TEST_F(MergeTest, CountsAreAddedOnlyToTheFirstSummaryOfALaterFile) {
  RecordingBuilder first;
  first.Start(0, StampAt(0)).Summary({.tick = 100, .stopTime = StampAt(1), .epochCount = 5});
  // Nothing is added in the first file, even to a summary whose link says it is the first.
  first.Start(200, StampAt(2))
      .Bytes(RecordingBuilder::SummaryBytes(
          {.tick = 300, .stopTime = StampAt(3), .epochCount = 0xFFFFFFFF}, 0, 0));
  RecordingBuilder second;
  second.Start(400, StampAt(4))
      .Summary({.tick = 500, .stopTime = StampAt(5), .epochCount = 3, .eventCount = 1});
  second.Start(600, StampAt(6))
      .Summary({.tick = 700, .stopTime = StampAt(7), .epochCount = 4, .eventCount = 2});
  RecordingBuilder third;
  third.Start(800, StampAt(8))
      .Summary({.tick = 900, .stopTime = StampAt(9), .epochCount = 1, .eventCount = 1});
  // A later file whose first summary claims a predecessor is not the first of its file.
  RecordingBuilder fourth;
  fourth.Start(1000, StampAt(10));
  std::vector<uint8_t> claims = RecordingBuilder::SummaryBytes(
      {.tick = 1100, .stopTime = StampAt(11), .epochCount = 9, .eventCount = 9}, 0, 1234);
  fourth.Bytes(claims);

  MergeResult result = Merge({Write(first), Write(second), Write(third), Write(fourth)}, {});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  const std::vector<FilePacket> summaries = result.Parsed().WithTag(kTagSummary);
  ASSERT_EQ(summaries.size(), 6u);
  std::vector<Counts> counts;
  for (const FilePacket& summary : summaries) counts.push_back(CountsOf(summary));
  EXPECT_EQ(counts, (std::vector<Counts>{{5, 0, 0},
                                         {0xFFFFFFFF, 0, 0},
                                         {2, 1, 0},  // 0xFFFFFFFF + 3, modulo 2^32
                                         {4, 2, 0},
                                         {5, 3, 0},
                                         {9, 9, 0}}));
}

// Three files, five segments: the first file without a shift, the second moved by the calendar
// gap at both of its start packets, the third (no start packet) unshifted again.
TEST_F(MergeTest, ShiftHoldsFromEachStartPacketToTheEndOfItsFile) {
  RecordingBuilder first;
  first.Start(0, StampAt(0)).Summary({.tick = 1000000, .stopTime = StampAt(1000)});
  RecordingBuilder second;
  second.TickStamped(7);
  second.Start(0, StampAt(4600)).TickStamped(50);
  second.Summary({.tick = 100000, .stopTime = StampAt(4700)});
  second.Start(200000, StampAt(4800)).TickStamped(250000);
  second.Summary({.tick = 300000, .stopTime = StampAt(4900)});
  RecordingBuilder third;
  third.TickStamped(9).Summary({.tick = 77, .stopTime = StampAt(5000)});

  MergeResult result = Merge({Write(first), Write(second), Write(third)}, {});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  std::vector<std::pair<uint16_t, uint32_t>> ticks;
  for (const FilePacket& packet : result.Parsed().packets) {
    const uint32_t tick = packet.Tag() == kTagStart     ? packet.AsStart().tick()
                          : packet.Tag() == kTagSummary ? packet.AsSummary().tick()
                                                        : packet.AsTick().tick();
    ticks.push_back({packet.Tag(), tick});
  }
  EXPECT_EQ(ticks, (std::vector<std::pair<uint16_t, uint32_t>>{{kTagStart, 0},
                                                               {kTagSummary, 1000000},
                                                               {kTagTickStamped, 7},
                                                               {kTagStart, 4600000},
                                                               {kTagTickStamped, 4600050},
                                                               {kTagSummary, 4700000},
                                                               {kTagStart, 4800000},
                                                               {kTagTickStamped, 4850000},
                                                               {kTagSummary, 4900000},
                                                               {kTagTickStamped, 9},
                                                               {kTagSummary, 77}}));
  EXPECT_EQ(result.Lines(), (std::vector<std::string>{kShifting, kShifting}));
}

TEST_F(MergeTest, OffsetsLinkEverySegmentOfTheOutputIntoOneChain) {
  RecordingBuilder first;
  first.Channel({.name = "EEG", .index = 0x8000});
  first.Start(0, StampAt(0)).Data(0, 10).Summary({.tick = 1000, .stopTime = StampAt(1)});
  first.Start(2000, StampAt(2)).Data(0, 30).Summary({.tick = 3000, .stopTime = StampAt(3)});
  RecordingBuilder second;
  second.Channel({.name = "EEG", .index = 0x8000});
  second.Data(0, 5)
      .Start(4000, StampAt(4))
      .Data(0, 7)
      .Summary({.tick = 5000, .stopTime = StampAt(5)});
  second.Start(6000, StampAt(6)).Summary({.tick = 7000, .stopTime = StampAt(7)});
  RecordingBuilder third;
  third.Start(8000, StampAt(8)).Data(0, 3).Summary({.tick = 9000, .stopTime = StampAt(9)});

  MergeResult result = Merge({Write(first), Write(second), Write(third)}, {{"EEG", true}});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  const ParsedRecording out = result.Parsed();
  uint64_t last_start = 0;
  uint64_t last_summary = 0;
  std::vector<uint64_t> summaries;
  for (const FilePacket& packet : out.packets) {
    if (packet.Tag() == kTagStart) {
      EXPECT_EQ(packet.AsStart().previousSummaryOffset(), last_summary)
          << "start packet at " << packet.offset;
      last_start = packet.offset;
    } else if (packet.Tag() == kTagSummary) {
      EXPECT_EQ(packet.AsSummary().startPacketOffset(), last_start)
          << "summary at " << packet.offset;
      EXPECT_EQ(packet.AsSummary().previousSummaryOffset(), last_summary)
          << "summary at " << packet.offset;
      last_summary = packet.offset;
      summaries.push_back(packet.offset);
    }
  }
  ASSERT_EQ(summaries.size(), 5u);
  // Back from the summary that ends the output, through every summary, to 0.
  ASSERT_EQ(out.packets.back().Tag(), kTagSummary);
  std::vector<uint64_t> visited;
  for (uint64_t at = out.packets.back().offset; at != 0 && visited.size() < 10;) {
    visited.push_back(at);
    at = SummaryPacketReader(result.output.data() + at).previousSummaryOffset();
  }
  EXPECT_EQ(visited, std::vector<uint64_t>(summaries.rbegin(), summaries.rend()));
}

}  // namespace
}  // namespace merge_test
