// How the engine passes on, drops or complains about each kind of structure packet.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "merge_test_support.h"

namespace merge_test {
namespace {

// A payload that starts with a 16-bit structure version (tags 6 and 7).
std::vector<uint8_t> Versioned(uint16_t version, size_t extra = 6) {
  std::vector<uint8_t> packet(VersionedPacketView::kMinSize + extra, 0x5A);
  PacketView<VersionedPacketFields>(packet.data()).setStructureVersion(version);
  return {packet.begin() + kPacketPrefixSize, packet.end()};
}

std::vector<uint8_t> Filler(size_t count) {
  std::vector<uint8_t> payload(count);
  for (size_t i = 0; i < count; ++i) payload[i] = static_cast<uint8_t>(0x30 + i);
  return payload;
}

// Follows the packet under test in its file; it must come out whole and exactly once, so an
// edit or read beyond the packet under test shows here.
const std::vector<uint8_t> kSentinel = PacketBytes(0x8000, {0xAB, 0xCD, 0x12, 0x34});

struct TreatmentCase {
  const char* name;
  bool in_first_file;
  uint32_t release;  // of the file that holds the packet; the other file has release 5
  uint16_t tag;
  std::vector<uint8_t> payload;
  bool written;
  std::string line;  // the one line the packet gives, or empty
};

class PacketTreatment : public MergeTest, public ::testing::WithParamInterface<TreatmentCase> {};

TEST_P(PacketTreatment, PassesOnOrDropsWithItsLine) {
  const TreatmentCase& c = GetParam();
  const std::vector<uint8_t> packet = PacketBytes(c.tag, c.payload);
  const std::function<void(RecordingBuilder&)> with_packet = [&](RecordingBuilder& b) {
    b.Bytes(packet).Bytes(kSentinel);
  };
  const std::function<void(RecordingBuilder&)> without;
  RecordingBuilder first =
      OneSegment(0, 0, c.in_first_file ? c.release : 5, c.in_first_file ? with_packet : without);
  RecordingBuilder second = OneSegment(60, 60000, c.in_first_file ? 5 : c.release,
                                       c.in_first_file ? without : with_packet);

  MergeResult result = Merge({Write(first), Write(second)}, {{"EEG", true}, {"ECG", true}});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  const ParsedRecording out = result.Parsed();
  EXPECT_TRUE(out.rest.empty());
  const auto count = [&](const std::vector<uint8_t>& bytes) {
    return std::count_if(out.packets.begin(), out.packets.end(),
                         [&](const FilePacket& p) { return p.bytes == bytes; });
  };
  EXPECT_EQ(count(packet), c.written ? 1 : 0);
  ASSERT_EQ(count(kSentinel), 1);
  if (c.written) {
    const auto at = std::find_if(out.packets.begin(), out.packets.end(),
                                 [&](const FilePacket& p) { return p.bytes == packet; });
    ASSERT_NE(at + 1, out.packets.end());
    EXPECT_EQ((at + 1)->bytes, kSentinel);
  }
  const std::vector<std::string> expected_lines =
      c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line};
  EXPECT_EQ(result.Lines(), expected_lines);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    EveryTagRow, PacketTreatment,
    ::testing::Values(
        // name, in first file, release, tag, payload, written, line
        TreatmentCase{"SecondHeaderInFirstFile", true, 5, 1, Filler(508), false, "ERROR: skipping second header"},
        TreatmentCase{"SecondHeaderInLaterFile", false, 5, 1, Filler(508), false, "ERROR: skipping second header"},
        TreatmentCase{"TickStampedUnshiftedFromLaterFile", false, 5, 3, Filler(8), true, ""},
        TreatmentCase{"Tag6Release2Version7", true, 2, 6, Versioned(7), true, ""},
        TreatmentCase{"Tag7Release2Version0", true, 2, 7, Versioned(0), true, ""},
        TreatmentCase{"Tag6WithOnlyItsVersion", true, 2, 6, Versioned(1, 0), true, ""},
        TreatmentCase{"Tag6Release1", true, 1, 6, Versioned(7), false, ""},
        TreatmentCase{"Tag7Version8", true, 2, 7, Versioned(8), false, "ERROR: unsupported version: skipping packet"},
        TreatmentCase{"Tag6VersionComparedUnsigned", true, 5, 6, Versioned(0x8000), false, "ERROR: unsupported version: skipping packet"},
        TreatmentCase{"Tag6FromLaterFile", false, 5, 6, Versioned(1), false, ""},
        TreatmentCase{"Tag7BadVersionFromLaterFileSilent", false, 5, 7, Versioned(9), false, ""},
        TreatmentCase{"FilterRelease1", true, 1, 8, Filler(12), false, "skipping FILTER packet (data invalid in this release)"},
        TreatmentCase{"FilterRelease2", true, 2, 8, Filler(12), true, ""},
        TreatmentCase{"FilterRelease2LaterFile", false, 2, 8, Filler(12), true, ""},
        TreatmentCase{"FilterRelease1LaterFile", false, 1, 8, Filler(12), false, "skipping FILTER packet (data invalid in this release)"},
        TreatmentCase{"FilterReleaseComparedUnsigned", true, 0x80000000, 8, Filler(12), true, ""},
        TreatmentCase{"FilterEmpty", true, 2, 8, {}, true, ""},
        TreatmentCase{"Tag9FirstFile", true, 5, 9, Filler(12), false, ""},
        TreatmentCase{"Tag9LaterFile", false, 5, 9, Filler(12), false, ""},
        TreatmentCase{"TableRelease4", true, 4, 10, Filler(20), false, "skipping TABLE packet (data invalid in this release)"},
        TreatmentCase{"TableRelease5", true, 5, 10, Filler(20), true, ""},
        TreatmentCase{"TableRelease5LaterFile", false, 5, 10, Filler(20), true, ""},
        TreatmentCase{"TableRelease4LaterFile", false, 4, 10, Filler(20), false, "skipping TABLE packet (data invalid in this release)"},
        TreatmentCase{"TableReleaseComparedUnsigned", false, 0x80000000, 10, Filler(20), true, ""},
        // Unknown structures are dropped, as their line says.
        TreatmentCase{"UnknownTag0", true, 5, 0, Filler(12), false, "ERROR: Skipping unknown structure tag"},
        TreatmentCase{"UnknownTag11", false, 5, 11, Filler(12), false, "ERROR: Skipping unknown structure tag"},
        TreatmentCase{"UnknownTag7FFF", true, 5, 0x7FFF, {}, false, "ERROR: Skipping unknown structure tag"},
        // Too short for the fields the engine reads or edits: dropped with a line, nothing
        // beyond the packet touched.
        TreatmentCase{"Tag6OfFiveBytes", true, 2, 6, Filler(1), false, "ERROR: structure too short for its fields: skipping packet"},
        TreatmentCase{"Tag7OfFourBytes", true, 2, 7, {}, false, "ERROR: structure too short for its fields: skipping packet"},
        TreatmentCase{"Tag6ShortButInvalidReleaseSilent", true, 1, 6, Filler(1), false, ""},
        TreatmentCase{"TickStampedOfSevenBytes", false, 5, 3, Filler(3), false, "ERROR: structure too short for its fields: skipping packet"},
        TreatmentCase{"TickStampedOfFourBytes", true, 5, 3, {}, false, "ERROR: structure too short for its fields: skipping packet"},
        TreatmentCase{"StartOfTwentyTwoBytes", false, 5, 4, Filler(18), false, "ERROR: structure too short for its fields: skipping packet"},
        TreatmentCase{"StartOfFourBytes", true, 5, 4, {}, false, "ERROR: structure too short for its fields: skipping packet"},
        TreatmentCase{"SummaryOfSixtyThreeBytes", false, 5, 5, Filler(59), false, "ERROR: structure too short for its fields: skipping packet"},
        TreatmentCase{"SummaryOfFourBytes", true, 5, 5, {}, false, "ERROR: structure too short for its fields: skipping packet"},
        TreatmentCase{"ChannelHeaderWithoutIndex", true, 5, 2, Filler(37), false, "ERROR: structure too short for its fields: skipping packet"}),
    [](const ::testing::TestParamInfo<TreatmentCase>& row) { return row.param.name; });
// clang-format on

// In a file whose ticks are shifted, an edit of a packet too short for its fields would land
// in the packet after it.
TEST_F(MergeTest, ShortPacketsOfAShiftedFileLeaveTheNextPacketIntact) {
  const std::vector<uint8_t> after_tick = PacketBytes(0x8000, {1, 1, 1, 1, 1, 1, 1, 1});
  const std::vector<uint8_t> after_summary = PacketBytes(0x8000, std::vector<uint8_t>(40, 2));
  const std::vector<uint8_t> after_start = PacketBytes(0x8000, std::vector<uint8_t>(16, 3));
  RecordingBuilder first = OneSegment(0, 0);
  RecordingBuilder shifted = OneSegment(3600, 0, 5, [&](RecordingBuilder& b) {
    b.Packet(kTagTickStamped, Filler(2)).Bytes(after_tick);
    b.Packet(kTagSummary, Filler(59)).Bytes(after_summary);
    b.Packet(kTagStart, Filler(18)).Bytes(after_start);
  });

  MergeResult result = Merge({Write(first), Write(shifted)}, {{"EEG", true}});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  const ParsedRecording out = result.Parsed();
  for (const auto& sentinel : {after_tick, after_summary, after_start}) {
    EXPECT_TRUE(out.Contains(sentinel));
  }
  EXPECT_EQ(out.WithTag(kTagStart).size(), 2u);
  EXPECT_EQ(out.WithTag(kTagSummary).size(), 2u);
  const std::string too_short = "ERROR: structure too short for its fields: skipping packet";
  EXPECT_EQ(result.Lines(),
            (std::vector<std::string>{"WARNING: shifting internal clock tick values", too_short,
                                      too_short, too_short}));
}

// A start packet longer than its fields is edited in its fields only; the rest goes on as read.
TEST_F(MergeTest, LongStartAndSummaryPacketsKeepTheirUninterpretedBytes) {
  RecordingBuilder first = OneSegment(0, 0);
  RecordingBuilder second;
  second.StartTime(StampAt(3600));
  std::vector<uint8_t> start = Filler(40);
  StartPacketView fields(start.data());
  fields.setTick(0);
  fields.setPreviousSummaryOffset(0x1234);  // as read
  fields.setStartTime(StampAt(3600));
  second.WholePacket(kTagStart, start);
  second.Summary({.tick = 5000, .stopTime = StampAt(3605)});

  MergeResult result = Merge({Write(first), Write(second)}, {{"EEG", true}});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  const std::vector<FilePacket> starts = result.Parsed().WithTag(kTagStart);
  ASSERT_EQ(starts.size(), 2u);
  const FilePacket& edited = starts[1];
  ASSERT_EQ(edited.Size(), 40);
  const std::vector<FilePacket> summaries = result.Parsed().WithTag(kTagSummary);
  EXPECT_EQ(edited.AsStart().tick(), 60000u + 3540000u);  // moved onto the calendar gap
  EXPECT_EQ(edited.AsStart().previousSummaryOffset(), summaries[0].offset);
  // Everything after the two edited fields is as read: the bytes between them and the time
  // stamp, and the time stamp with all after it.
  constexpr size_t kEditedEnd = StartPacketView::kPreviousSummaryOffsetOffset + 4;
  EXPECT_EQ(std::vector<uint8_t>(edited.bytes.begin() + kEditedEnd, edited.bytes.end()),
            std::vector<uint8_t>(start.begin() + kEditedEnd, start.end()));
}

}  // namespace
}  // namespace merge_test
