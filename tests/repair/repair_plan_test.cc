// What PlanRepair decides for recordings damaged in the ways that matter, and the summary packet
// it adds; the repair of a failed merge's partial output.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "merge/merge_engine.h"
#include "recording/time_stamp.h"
#include "repair/closing_summary.h"
#include "repair/repair_test_support.h"
#include "support/check_bytes.h"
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
  EXPECT_EQ(plan.closing_summary.previousSummaryOffset(), second_start - KorSummary::kSize);
}

TEST(ClosingSummaryTest, TicksThatRunBackwardsGiveTheStartTime) {
  const OpenSegment segment{
      .start_offset = 600, .start_tick = 5000, .start_time = kStart, .last_tick = 4000};
  EXPECT_EQ(ElapsedSeconds(segment), 0u);
  EXPECT_EQ(ClosingSummary(segment).stopTime(), kStart);
  EXPECT_EQ(ClosingSummary(segment).tick(), 4000u);
  // Past what a time stamp holds, the start time too.
  EXPECT_EQ(AddSeconds(MakeTimeStamp(2155, 12, 31, 23, 59, 0), 120),
            MakeTimeStamp(2155, 12, 31, 23, 59, 0));
  EXPECT_EQ(AddSeconds(MakeTimeStamp(2012, 2, 28, 23, 0, 0), 3600 * 25),
            MakeTimeStamp(2012, 3, 1, 0, 0, 0));
}

// A summary packet links with 32-bit offsets: a segment that starts past 4 GiB cannot be closed.
TEST(PlanRepairTest, RefusesToCloseASegmentThatStartsPast4GiB) {
  RecordingBuilder head;
  head.Channel({.name = "EEG"}).Start(0, kStart);
  const Bytes data = test_support::EmptyPacket(0x8000, kMaxPacketSize);
  RecordingBuilder tail;
  tail.Start(5, kStart).Data(0, 10);
  const Bytes tail_bytes = tail.Build();
  test_support::SyntheticRecording recording;
  recording.pieces = {{head.Build()},
                      {data, (uint64_t{1} << 32) / kMaxPacketSize + 1},
                      // Only the tail's packets; its start packet links to no summary (0).
                      {Bytes(tail_bytes.begin() + KorFileHeader::kSize, tail_bytes.end())}};
  FakeFileSystem files;
  recording.AddTo(files, "/big.tsd");

  const RepairPlan plan = PlanRepair("/big.tsd", files);

  EXPECT_EQ(plan.verdict, RepairVerdict::kCannotRepair) << plan.reason;
  EXPECT_THAT(plan.reason, HasSubstr("segment offsets stop at 4 GiB"));
  EXPECT_GT(plan.damage_offset, uint64_t{1} << 32);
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
