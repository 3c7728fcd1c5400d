// The repair of valid recordings cut short, at every packet boundary and inside packets, with
// and without zeros after the cut: it succeeds exactly when a whole start packet lies before the
// cut; what it writes passes the checker, is the file's own bytes up to the salvage point plus
// at most one summary packet, and merges with the recording that follows it.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "check/recording_checker.h"
#include "merge/merge_engine.h"
#include "recording/time_stamp.h"
#include "repair/repair_test_support.h"
#include "support/check_bytes.h"

namespace {

using repair_test::Bytes;
using test_support::FakeFileSystem;
using test_support::FilePacket;

// Where the repair must end a recording cut at `cut`, told from its packets: after the last
// whole packet that lies inside a segment, or that is the summary packet closing one.
struct Expected {
  bool repairable = false;
  uint64_t salvage_point = 0;
  std::optional<FilePacket> open_start;  // the start packet of the segment left open
  uint32_t last_tick = 0;                // of that segment
  uint64_t previous_summary = 0;         // the summary packet before it; 0: none
  // The summary packet that closed that segment, which the cut ends inside, and its bytes kept.
  std::optional<FilePacket> cut_summary;
  size_t cut_summary_bytes = 0;
};

Expected Expect(const std::vector<FilePacket>& packets, uint64_t cut) {
  Expected expected;
  bool in_segment = false;
  uint64_t last_summary = 0;
  for (const FilePacket& packet : packets) {
    const uint64_t end = packet.offset + packet.bytes.size();
    if (end > cut) {
      if (packet.Tag() == kTagSummary && in_segment && packet.offset < cut) {
        expected.cut_summary = packet;
        expected.cut_summary_bytes = cut - packet.offset;
      }
      break;
    }
    if (packet.Tag() == kTagStart) {
      in_segment = true;
      expected.open_start = packet;
      expected.last_tick = packet.AsStart().tick();
      expected.previous_summary = last_summary;
    } else if (packet.Tag() == kTagTickStamped && in_segment) {
      expected.last_tick = packet.AsTick().tick();
    } else if (packet.Tag() == kTagSummary) {
      in_segment = false;
      expected.open_start.reset();
      last_summary = packet.offset;
      expected.repairable = true;
      expected.salvage_point = end;
      continue;
    }
    if (!in_segment) continue;
    expected.repairable = true;
    expected.salvage_point = end;
  }
  return expected;
}

void ExpectClosingSummary(const Expected& expected, const Bytes& output) {
  ASSERT_EQ(output.size(), expected.salvage_point + KorSummary::kSize);
  const SummaryPacketReader summary(output.data() + expected.salvage_point);
  const StartPacketReader start = expected.open_start->AsStart();
  EXPECT_EQ(summary.tag(), kTagSummary);
  EXPECT_EQ(summary.size(), KorSummary::kSize);
  EXPECT_EQ(summary.startPacketOffset(), expected.open_start->offset);
  EXPECT_EQ(summary.previousSummaryOffset(), expected.previous_summary);
  EXPECT_EQ(summary.signature(), kSummarySignature);
  // What the cut left of the segment's own summary packet is kept: its tick and stop time once
  // they are whole, its counts once they are.
  const size_t recorded_bytes = expected.cut_summary_bytes;
  const SummaryPacketReader recorded(expected.cut_summary ? expected.cut_summary->bytes.data()
                                                          : output.data());
  const bool counts_kept = recorded_bytes >= SummaryPacketReader::kAuxCountOffset + 4;
  EXPECT_EQ(summary.epochCount(), counts_kept ? recorded.epochCount() : 0u);
  EXPECT_EQ(summary.eventCount(), counts_kept ? recorded.eventCount() : 0u);
  EXPECT_EQ(summary.auxCount(), counts_kept ? recorded.auxCount() : 0u);
  if (recorded_bytes >= SummaryPacketReader::kStopTimeOffset + KorTimeStamp::kSize) {
    EXPECT_EQ(summary.tick(), recorded.tick());
    EXPECT_EQ(summary.stopTime(), recorded.stopTime());
  } else {
    EXPECT_EQ(summary.tick(), expected.last_tick);
    // Whole seconds of the ticks after the start, on the calendar (TZ=UTC: no clock change).
    const uint32_t elapsed_ms = expected.last_tick - start.tick();
    EXPECT_EQ(TimeStampToSeconds(summary.stopTime()) - TimeStampToSeconds(start.startTime()),
              elapsed_ms / 1000);
  }
  for (size_t at = 28; at < 36; ++at) EXPECT_EQ(output[expected.salvage_point + at], 0);
}

// The repaired file and the recording after it merge, and the merge passes its own check.
void ExpectMergesWithNeighbour(FakeFileSystem& files, const Bytes& repaired,
                               const Bytes& neighbour) {
  files.AddFile("/a.tsd", repaired);
  files.AddFile("/b.tsd", neighbour);
  files.Remove("/ab.tsd");
  ChannelSelection selection = repair_test::AllChannels();
  MergeReport report;
  EXPECT_TRUE(MergeRecordings("/ab.tsd", {"/a.tsd", "/b.tsd"}, selection,
                              {.file_system = &files, .report = &report}))
      << report.error_text;
}

// One repair of `damaged`, which is the original cut at `cut` followed by `zeros` zero bytes.
void CheckRepair(const Bytes& original, const std::vector<FilePacket>& packets, uint64_t cut,
                 size_t zeros, const Bytes& neighbour, bool check_merge) {
  SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(original.size()) +
               ", then " + std::to_string(zeros) + " zeros");
  Bytes damaged(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut));
  damaged.resize(damaged.size() + zeros, 0);
  FakeFileSystem files;
  const repair_test::Repaired repaired = repair_test::RepairBytes(damaged, files);
  const RepairPlan& plan = repaired.result.plan;
  if (cut == original.size()) {
    // Whole, or whole with zeros after it.
    if (zeros == 0) {
      EXPECT_EQ(plan.verdict, RepairVerdict::kNothingToRepair);
      EXPECT_TRUE(repaired.output.empty());
    } else {
      EXPECT_EQ(repaired.output, original);
    }
    return;
  }
  const bool at_boundary = std::any_of(packets.begin(), packets.end(), [&](const FilePacket& p) {
    return p.offset + p.bytes.size() == cut;
  });
  const Expected expected = Expect(packets, cut);
  if (zeros == 0 && expected.repairable && !expected.open_start && expected.salvage_point == cut) {
    // Cut right after a summary packet: a sound recording, whose end is its own.
    EXPECT_EQ(plan.verdict, RepairVerdict::kNothingToRepair) << plan.reason;
    EXPECT_TRUE(repaired.output.empty());
    return;
  }
  if (zeros == 0 || at_boundary) {
    EXPECT_EQ(plan.Repairable(), expected.repairable) << plan.reason;
    EXPECT_EQ(repaired.result.written, expected.repairable) << repaired.result.error;
    if (!expected.repairable) {
      EXPECT_EQ(plan.verdict, RepairVerdict::kCannotRepair) << plan.reason;
      EXPECT_TRUE(repaired.output.empty());
      return;
    }
    EXPECT_EQ(plan.salvage_point, expected.salvage_point);
    EXPECT_EQ(plan.closed.has_value(), expected.open_start.has_value());
  } else if (!repaired.result.written) {
    // Zeros inside the packet that was cut may make a whole packet of it, whose fields (a link,
    // say) are then damage in the middle: refused, and nothing written.
    EXPECT_TRUE(repaired.output.empty());
    return;
  }
  ASSERT_TRUE(repaired.result.written) << repaired.result.error;
  const Bytes kept(damaged.begin(),
                   damaged.begin() + static_cast<std::ptrdiff_t>(plan.salvage_point));
  ASSERT_GE(repaired.output.size(), kept.size());
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), repaired.output.begin()));
  EXPECT_EQ(repaired.output.size(), plan.OutputSize());
  if (zeros == 0 || at_boundary) {
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), original.begin()));
    if (expected.open_start) {
      ExpectClosingSummary(expected, repaired.output);
    } else {
      EXPECT_EQ(repaired.output, kept);
    }
  }
  const CheckReport check = test_support::CheckBytes(repaired.output);
  EXPECT_FALSE(check.damaged) << check.first_damage->message;
  if (check_merge) ExpectMergesWithNeighbour(files, repaired.output, neighbour);
}

TEST(RepairPropertyTest, CutRecordingsRepairToTheirPrefixAndOneSummaryPacket) {
  std::mt19937 random(20261213);
  for (int session = 0; session < 6; ++session) {
    SCOPED_TRACE("session " + std::to_string(session));
    const int minute = std::uniform_int_distribution(0, 600)(random);
    const Bytes original = repair_test::RandomRecording(random, minute, 1 + session % 3);
    const Bytes neighbour = repair_test::RandomRecording(random, minute + 600, 2);
    const std::vector<FilePacket> packets = test_support::ParseRecording(original).packets;
    std::vector<uint64_t> boundaries = {0, KorFileHeader::kSize / 2, KorFileHeader::kSize};
    for (const FilePacket& packet : packets)
      boundaries.push_back(packet.offset + packet.bytes.size());
    for (const uint64_t cut : boundaries) {
      CheckRepair(original, packets, cut, 0, neighbour, true);
      CheckRepair(original, packets, cut, 1 + random() % 3000, neighbour, false);
    }
    for (int i = 0; i < 60; ++i) {
      const uint64_t cut = random() % original.size();
      CheckRepair(original, packets, cut, 0, neighbour, i % 4 == 0);
      CheckRepair(original, packets, cut, 1 + random() % 3000, neighbour, false);
    }
    if (HasFailure()) return;
  }
}

}  // namespace
