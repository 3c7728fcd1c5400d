// What PlanRepair decides for recordings damaged in the ways that matter, and the summary packet
// it adds; the repair of a failed merge's partial output.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "merge/merge_engine.h"
#include "merge/merge_observer.h"
#include "recording/time_stamp.h"
#include "repair/closing_summary.h"
#include "repair/repair_test_support.h"
#include "support/check_bytes.h"
#include "support/scoped_time_zone.h"
#include "support/synthetic_recording.h"

namespace {

using repair_test::Bytes;
using test_support::FakeFileSystem;
using ::testing::HasSubstr;

const KorTimeStamp kStart = MakeTimeStamp(2012, 6, 20, 23, 59, 30);
const std::string kTrailer = "\nFATAL ERROR: /in/3.tsd: invalid packet size: 2 bytes\n";

// Header, two channels, a set-up structure, then one whole segment.
RecordingBuilder OneSegment() {
  RecordingBuilder builder;
  builder.Channel({.name = "EEG", .index = 0x8000}).Channel({.name = "EMG", .index = 0x8001});
  builder.Packet(kTagFilter, Bytes(12, 1));
  builder.Start(1000, kStart).Data(0, 30).TickStamped(2000).Data(1, 30);
  builder.Summary({.tick = 3000, .stopTime = kStart, .epochCount = 4, .eventCount = 5});
  return builder;
}

RepairPlan PlanOf(const Bytes& bytes) {
  FakeFileSystem files;
  files.AddFile("/r.tsd", bytes);
  return PlanRepair("/r.tsd", files);
}

Bytes Cut(Bytes bytes, size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

// The first `length` bytes of `bytes`.
Bytes Head(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

struct PlanCase {
  const char* name;
  std::function<Bytes()> make;
  RepairVerdict verdict;
  const char* reason;   // a part of the plan's reason
  int64_t kept = -1;    // bytes kept, counted from the end of the file given (-1: not checked)
  bool closes = false;  // a summary packet is added
};

const PlanCase kPlanCases[] = {
    {"sound", [] { return OneSegment().Build(); }, RepairVerdict::kNothingToRepair, ""},
    {"cut in the file header", [] { return Head(OneSegment().Build(), 300); },
     RepairVerdict::kCannotRepair, "file header at offset 0"},
    {"cut in the channel headers", [] { return Head(OneSegment().Build(), 600); },
     RepairVerdict::kCannotRepair, "channel header 2 of 2"},
    {"cut before the first start packet",
     [] {
       RecordingBuilder builder;
       builder.Channel({.name = "EEG"}).Packet(kTagFilter, Bytes(12, 1)).Data(0, 10);
       return Cut(builder.Build(), 5);
     },
     RepairVerdict::kCannotRepair, "no start packet"},
    {"cut in the summary packet", [] { return Cut(OneSegment().Build(), 10); },
     RepairVerdict::kRepairable, "is cut off", -(64 - 10), true},
    {"zeros where the summary packet should be",
     [] {
       Bytes bytes = Cut(OneSegment().Build(), 64);
       bytes.resize(bytes.size() + 8192, 0);
       return bytes;
     },
     RepairVerdict::kRepairable, "impossible size of 0 bytes", -8192, true},
    {"a summary packet whose end was zeroed",
     [] {
       Bytes bytes = OneSegment().Build();
       std::fill(bytes.end() - 20, bytes.end(), 0);
       return bytes;
     },
     RepairVerdict::kRepairable, "(the last 64 bytes of the file)", -64, true},
    {"packets after the last summary packet, without a start packet",
     [] {
       RecordingBuilder builder = OneSegment();
       builder.Packet(kTagTable, Bytes(20, 2)).Data(0, 10);
       return Cut(builder.Build(), 3);
     },
     RepairVerdict::kRepairable, "is cut off", -(24 + 24 - 3), false},
    {"the trailer of a failed merge after a summary packet",
     [] {
       Bytes bytes = OneSegment().Build();
       bytes.insert(bytes.end(), kTrailer.begin(), kTrailer.end());
       return bytes;
     },
     RepairVerdict::kRepairable, "ends with the FATAL ERROR line of a failed merge",
     -static_cast<int64_t>(kTrailer.size()), false},
    {"a link broken before the cut",
     [] {
       RecordingBuilder builder = OneSegment();
       std::vector<uint8_t> start(24, 0);
       StartPacketView view(start.data());
       view.setPreviousSummaryOffset(12);  // not where the summary packet before it is
       view.setStartTime(kStart);
       builder.WholePacket(kTagStart, start).Data(0, 10);
       return Cut(builder.Build(), 3);
     },
     RepairVerdict::kDamageInMiddle, "previousSummaryOffset is 12"},
    {"bytes that are not zeros after an impossible packet size",
     [] {
       RecordingBuilder builder = OneSegment();
       builder.Start(4000, kStart).Data(0, 10).PacketWithSize(0x8000, 2, {}).Data(0, 10);
       return builder.Build();
     },
     RepairVerdict::kDamageInMiddle, "not cut short"},
};

// A failing row is named, not printed as bytes.
void PrintTo(const PlanCase& row, std::ostream* out) {
  *out << row.name;
}

class PlanRepairTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanRepairTest, Decides) {
  const PlanCase& row = GetParam();
  const Bytes bytes = row.make();
  const RepairPlan plan = PlanOf(bytes);
  EXPECT_EQ(plan.verdict, row.verdict) << plan.reason;
  EXPECT_THAT(plan.reason, HasSubstr(row.reason));
  EXPECT_EQ(plan.file_size, bytes.size());
  if (row.kept != -1 || row.verdict == RepairVerdict::kRepairable) {
    EXPECT_EQ(plan.salvage_point, static_cast<int64_t>(bytes.size()) + row.kept);
  }
  EXPECT_EQ(plan.closed.has_value(), row.closes);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlanRepairTest, ::testing::ValuesIn(kPlanCases),
                         [](const auto& test) {
                           std::string name = test.param.name;
                           for (char& c : name)
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(ClosingSummaryTest, ClosesTheOpenSegmentWithItsLastTickAndElapsedTime) {
  RecordingBuilder builder;
  builder.Channel({.name = "EEG"});
  builder.Start(100, kStart)
      .Data(0, 10)
      .Summary({.tick = 900, .stopTime = kStart, .eventCount = 7});
  const uint64_t second_start = builder.Offset();
  builder.Start(1000, kStart).TickStamped(1000 + 45'999).Data(0, 10).TickStamped(1000 + 61'500);
  builder.Data(0, 10);
  const Bytes bytes = Cut(builder.Build(), 1);
  const RepairPlan plan = PlanOf(bytes);
  ASSERT_TRUE(plan.Repairable()) << plan.reason;
  ASSERT_TRUE(plan.closed);
  EXPECT_EQ(plan.whole_segments, 1u);
  EXPECT_EQ(plan.closed->start_offset, second_start);
  EXPECT_EQ(plan.closed->stop_tick, 62'500u);
  EXPECT_EQ(plan.closed->duration_seconds, 61u);
  // 23:59:30 plus 61 s runs into the next day.
  EXPECT_EQ(FormatTimeStamp(plan.closed->stop_time), "2012-06-21 00:00:31");
  EXPECT_EQ(plan.closing_summary.stopTime().daylightSaving, kStart.daylightSaving);
  EXPECT_EQ(plan.closing_summary.epochCount(), 0u);
  EXPECT_FALSE(plan.closed->counts_kept);
  EXPECT_EQ(plan.closing_summary.previousSummaryOffset(), second_start - KorSummary::kSize);
}

TEST(ClosingSummaryTest, TicksThatRunBackwardsGiveTheStartTime) {
  const OpenSegment segment{
      .start_offset = 600, .start_tick = 5000, .start_time = kStart, .last_tick = 4000};
  EXPECT_EQ(ElapsedSeconds(segment), 0u);
  const Closing closing = CloseSegment(segment);
  EXPECT_EQ(closing.summary.stopTime(), kStart);
  EXPECT_EQ(closing.summary.tick(), 4000u);
  EXPECT_EQ(closing.duration_seconds, 0u);
}

// The stop is the local time that the merge reads back as the start's calendar seconds plus the
// elapsed seconds: across a daylight-saving change the calendar fields alone are an hour off.
TEST(ClosingSummaryTest, StopIsTheLocalTimeOfTheElapsedSeconds) {
  const test_support::ScopedTimeZone berlin("Europe/Berlin");
  struct {
    const char* name;
    KorTimeStamp start;
    uint32_t elapsed;
    const char* stop;
    int8_t daylight_saving;  // of the stop written
    uint32_t duration;       // as the stop holds it
  } const rows[] = {
      {"over the spring change", MakeTimeStamp(2012, 3, 24, 12, 0, 0), 86400, "2012-03-25 13:00:00",
       -1, 86400},
      {"over the autumn change", MakeTimeStamp(2012, 10, 27, 12, 0, 0), 86400,
       "2012-10-28 11:00:00", -1, 86400},
      // 01:00 summer time plus two hours is the second 02:00, in standard time.
      {"into the hour that repeats", MakeTimeStamp(2012, 10, 28, 1, 0, 0), 7200,
       "2012-10-28 02:00:00", 0, 7200},
      {"a start that says summer time", MakeTimeStamp(2012, 10, 27, 12, 0, 0, 1), 86400,
       "2012-10-28 11:00:00", 0, 86400},
      {"into a leap day", MakeTimeStamp(2012, 2, 28, 23, 0, 0), 3600 * 25, "2012-03-01 00:00:00",
       -1, 3600 * 25},
      {"past the last second a time stamp holds", MakeTimeStamp(2155, 12, 31, 23, 59, 0), 120,
       "2155-12-31 23:59:59", -1, 59},
      {"at the last second a time stamp holds", MakeTimeStamp(2155, 12, 31, 23, 59, 59), 120,
       "2155-12-31 23:59:59", -1, 0},
      // No zone places it: the calendar fields are added up.
      {"before 1970", MakeTimeStamp(1960, 1, 31, 23, 59, 0), 61, "1960-02-01 00:00:01", -1, 61},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const OpenSegment segment{.start_offset = 600,
                              .start_tick = 1000,
                              .start_time = row.start,
                              .last_tick = 1000 + row.elapsed * 1000 + 999};
    const Closing closing = CloseSegment(segment);
    const KorTimeStamp stop = closing.summary.stopTime();
    EXPECT_EQ(FormatTimeStamp(stop), row.stop);
    EXPECT_EQ(stop.daylightSaving, row.daylight_saving);
    EXPECT_EQ(closing.duration_seconds, row.duration);
    if (TimeStampToSeconds(row.start) >= 0) {
      EXPECT_EQ(TimeStampToSeconds(stop) - TimeStampToSeconds(row.start), row.duration);
    }
  }
}

// The segment's own summary packet, the last of the file, cannot end it; what it still holds
// is the recorder's, and the repair keeps it: its tick and stop time together, its counts.
TEST(PlanRepairTest, KeepsWhatTheLastSummaryPacketStillHolds) {
  const KorTimeStamp stop = MakeTimeStamp(2012, 6, 21, 0, 0, 7);
  RecordingBuilder builder;
  builder.Channel({.name = "EEG"}).Start(1000, kStart).Data(0, 30).TickStamped(2000).Data(0, 30);
  const size_t at = builder.Offset();
  builder.Summary(
      {.tick = 9000, .stopTime = stop, .epochCount = 4, .eventCount = 5, .auxCount = 6});
  const Bytes whole = builder.Build();
  // `whole` with the summary packet's byte `index` set, and the bytes from `zeros` on zero.
  auto changed = [&](std::initializer_list<std::pair<size_t, uint8_t>> bytes, size_t zeros = 64) {
    Bytes result = whole;
    for (const auto& [index, value] : bytes) result[at + index] = value;
    std::fill(result.begin() + static_cast<std::ptrdiff_t>(at + zeros), result.end(), 0);
    return result;
  };
  struct {
    const char* name;
    Bytes bytes;
    bool tick_and_stop;
    bool counts;
  } const rows[] = {
      {"its signature wrong", changed({{63, 'X'}}), true, true},
      {"its end zeroed after its links", changed({}, 44), true, true},
      // Zeros may be space never written: aux (6, then zeros) cannot be told from it.
      {"its end zeroed into its counts", changed({}, 25), true, false},
      {"cut after its counts", Cut(whole, 64 - 28), true, true},
      {"cut after its stop time", Cut(whole, 64 - 15), true, false},
      {"cut inside its stop time", Cut(whole, 64 - 14), false, false},
      // More than its signature is wrong: nothing of it is trusted.
      {"its signature and a link wrong", changed({{63, 'X'}, {36, 1}}), false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeFileSystem files;
    const repair_test::Repaired repaired = repair_test::RepairBytes(row.bytes, files);
    const RepairPlan& plan = repaired.result.plan;
    ASSERT_TRUE(plan.Repairable()) << plan.reason;
    ASSERT_TRUE(plan.closed);
    EXPECT_EQ(plan.salvage_point, at);
    EXPECT_EQ(plan.closed->tick_and_stop_kept, row.tick_and_stop);
    EXPECT_EQ(plan.closed->counts_kept, row.counts);
    const KorSummary& summary = plan.closing_summary;
    EXPECT_EQ(summary.tick(), row.tick_and_stop ? 9000u : 2000u);
    EXPECT_EQ(FormatTimeStamp(summary.stopTime()),
              row.tick_and_stop ? "2012-06-21 00:00:07" : "2012-06-20 23:59:31");
    EXPECT_EQ(plan.closed->duration_seconds, row.tick_and_stop ? 37u : 1u);
    const SegmentCounts counts{summary.epochCount(), summary.eventCount(), summary.auxCount()};
    EXPECT_EQ(counts, (row.counts ? SegmentCounts{4, 5, 6} : SegmentCounts{}));
    if (row.tick_and_stop || row.counts) {
      EXPECT_EQ(plan.closed->summary_offset, at);
    }
    ASSERT_TRUE(repaired.result.written) << repaired.result.error;
    EXPECT_FALSE(test_support::CheckBytes(repaired.output).damaged);
  }
}

// Segment links are 32-bit offsets: a summary packet cannot close a segment that starts past
// 4 GiB. That limit is the links', not the file's: what lies before that segment is kept.
TEST(PlanRepairTest, KeepsWhatLiesBeforeASegmentThatStartsPast4GiB) {
  const Bytes data = test_support::EmptyPacket(0x8000, kMaxPacketSize);
  const uint64_t repeat = (uint64_t{1} << 32) / kMaxPacketSize + 1;
  RecordingBuilder tail;
  tail.Start(5, kStart).Data(0, 10);
  const Bytes tail_bytes = tail.Build();
  // Only the tail's packets; its start packet links to no summary packet (0).
  const Bytes tail_packets(tail_bytes.begin() + KorFileHeader::kSize, tail_bytes.end() - 3);
  struct {
    const char* name;
    bool start_before;  // a segment starts before the data past 4 GiB
  } const rows[] = {{"a segment before it", true}, {"no segment before it", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingBuilder head;
    head.Channel({.name = "EEG"});
    if (row.start_before) head.Start(0, kStart);
    const Bytes head_bytes = head.Build();
    test_support::SyntheticRecording recording;
    recording.pieces = {{head_bytes}, {data, repeat}, {tail_packets}};
    FakeFileSystem files;
    recording.AddTo(files, "/big.tsd");
    const uint64_t tail_start = head_bytes.size() + data.size() * repeat;

    const RepairPlan plan = PlanRepair("/big.tsd", files);

    if (!row.start_before) {
      EXPECT_EQ(plan.verdict, RepairVerdict::kCannotRepair) << plan.reason;
      EXPECT_THAT(plan.reason, HasSubstr("segment offsets stop at 4 GiB"));
      continue;
    }
    ASSERT_EQ(plan.verdict, RepairVerdict::kRepairable) << plan.reason;
    EXPECT_EQ(plan.salvage_point, tail_start);
    EXPECT_EQ(plan.unlinkable_segment, tail_start);
    EXPECT_THAT(plan.reason, HasSubstr(" bytes; the segment that starts at offset " +
                                       std::to_string(tail_start) + " is cut with it"));
    ASSERT_TRUE(plan.closed);
    EXPECT_EQ(plan.closed->start_offset, head_bytes.size() - 24);
  }
}

// A merge that fails on its third input leaves the first two merged, then its trailer; the
// repair keeps exactly that.
TEST(RepairOfFailedMergeTest, KeepsTheRecordingsMergedBeforeTheFailure) {
  std::mt19937 random(7);
  FakeFileSystem files;
  files.AddFile("/1.tsd", repair_test::RandomRecording(random, 0, 2));
  files.AddFile("/2.tsd", repair_test::RandomRecording(random, 300, 1));
  const Bytes third = repair_test::RandomRecording(random, 600, 2);
  files.AddFile("/not-a-recording.tsd", Bytes(700, 'x'));
  files.AddFile("/cut.tsd", Bytes(third.begin(), third.end() - 100));
  ChannelSelection selection = repair_test::AllChannels();
  ASSERT_TRUE(MergeRecordings("/12.tsd", {"/1.tsd", "/2.tsd"}, selection, {.file_system = &files}));
  const Bytes merged = files.Contents("/12.tsd");

  for (const char* third_input : {"/not-a-recording.tsd", "/cut.tsd"}) {
    SCOPED_TRACE(third_input);
    const std::string failed = std::string("/failed") + third_input;
    ASSERT_FALSE(MergeRecordings(failed, {"/1.tsd", "/2.tsd", third_input}, selection,
                                 {.file_system = &files}));
    const Bytes partial = files.Contents(failed);
    ASSERT_TRUE(test_support::EndsWith(partial, "\n"));
    const repair_test::Repaired repaired = repair_test::RepairBytes(partial, files, failed + ".in");
    ASSERT_TRUE(repaired.result.written) << repaired.result.error;
    EXPECT_THAT(repaired.result.plan.reason,
                HasSubstr("FATAL ERROR line of a failed merge: " + std::string(third_input)));
    ASSERT_GE(repaired.output.size(), merged.size());
    EXPECT_TRUE(std::equal(merged.begin(), merged.end(), repaired.output.begin()));
    EXPECT_FALSE(test_support::CheckBytes(repaired.output).damaged);
    if (std::string(third_input) == "/not-a-recording.tsd") {
      EXPECT_EQ(repaired.output, merged);
    }
  }
}

}  // namespace
