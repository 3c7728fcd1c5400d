// Merges whose outputs pass 4 GiB, without a byte on disk: the inputs are generated as they are
// read and the output only counts and keeps its tail. Segment links are 32-bit, so a link to
// an offset of 4 GiB or more must fail the run with its error and the trailer, and links just
// below the limit must be exact.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "merge/merge_engine.h"
#include "merge/merge_messages.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "samples/recording_builder.h"
#include "support/fake_file_system.h"
#include "support/packets.h"
#include "support/synthetic_recording.h"

namespace {

using test_support::FakeFileSystem;

constexpr uint64_t k4GiB = uint64_t{1} << 32;
constexpr uint16_t kDataSize = 16384;

using test_support::SyntheticRecording;

// Header and channel "EEG" (channel 0), as every input starts.
std::vector<uint8_t> HeaderAndChannel(int hour) {
  RecordingBuilder builder;
  builder.StartTime(MakeTimeStamp(2012, 6, 20, hour, 0, 0)).Channel({"EEG", "uV", 4, 0x8000});
  return builder.Build();
}

std::vector<uint8_t> Packet(uint16_t tag, uint16_t size) {
  return test_support::EmptyPacket(tag, size);
}

std::vector<uint8_t> StartPacket(int hour) {
  std::vector<uint8_t> bytes = Packet(kTagStart, StartPacketView::kRecordedSize);
  StartPacketView(bytes.data()).setStartTime(MakeTimeStamp(2012, 6, 20, hour, 0, 0));
  return bytes;
}

std::vector<uint8_t> SummaryPacket(int hour) {
  return RecordingBuilder::SummaryBytes({0, MakeTimeStamp(2012, 6, 20, hour, 59, 0), 1, 1, 0}, 0,
                                        0);
}

// Output layout of the merges below (every packet is kept):
//   0 header, 512 channel header, 576 first start, 600 data... then a tick-stamped filler
//   that puts the first summary at `first_summary`; the second segment's start packet follows
//   after `data_before_start` data packets, then one data packet and its summary. The second
//   segment is the second input's, or, `one_file`, follows in the first input.
struct Layout {
  const char* name;
  uint64_t first_summary;
  uint64_t data_before_start;
  bool one_file;
  // Where the run ends: nothing when it succeeds, else the end of the last packet written
  // before the trailer.
  std::optional<uint64_t> fails_after;

  static constexpr uint64_t kFirstData = 600;
  static constexpr uint64_t kDataPackets = (k4GiB - 65 - kFirstData) / kDataSize;

  uint64_t Filler() const { return first_summary - kFirstData - kDataPackets * kDataSize; }
  uint64_t SecondStart() const { return first_summary + 64 + data_before_start * kDataSize; }
  uint64_t SecondSummary() const { return SecondStart() + 24 + kDataSize; }
};

class LargeOutput : public ::testing::TestWithParam<Layout> {
 protected:
  bool Merge(const Layout& layout) {
    SyntheticRecording first;
    first.pieces = {{HeaderAndChannel(9)},
                    {StartPacket(9)},
                    {Packet(0x8000, kDataSize), Layout::kDataPackets},
                    {Packet(kTagTickStamped, static_cast<uint16_t>(layout.Filler()))},
                    {SummaryPacket(9)}};
    SyntheticRecording second;
    SyntheticRecording& later = layout.one_file ? first : second;
    if (!layout.one_file) second.pieces = {{HeaderAndChannel(10)}};
    if (layout.data_before_start > 0) {
      later.pieces.push_back({Packet(0x8000, kDataSize), layout.data_before_start});
    }
    later.pieces.push_back({StartPacket(10)});
    later.pieces.push_back({Packet(0x8000, kDataSize)});
    later.pieces.push_back({SummaryPacket(10)});
    std::vector<std::string> paths = {"/first.tsd"};
    first.AddTo(files_, paths.back());
    if (!layout.one_file) second.AddTo(files_, paths.emplace_back("/second.tsd"));
    files_.KeepOutputs(FakeFileSystem::Keep::kTail, 1 << 20);

    ChannelSelection selection{{"EEG", true}};
    return MergeRecordings(kOutput, paths, selection,
                           MergeOptions{.file_system = &files_, .report = &report_});
  }
  // The packet of `size` bytes that starts at `offset` of the output.
  std::vector<uint8_t> OutputAt(uint64_t offset, size_t size) const {
    std::vector<uint8_t> packet = files_.ContentsAt(kOutput, offset, size);
    EXPECT_EQ(packet.size(), size) << "no packet at " << offset;
    return packet.size() == size ? packet : std::vector<uint8_t>(size, 0);
  }
  uint32_t StartLink(uint64_t offset) const {
    return StartPacketReader(OutputAt(offset, 24).data()).previousSummaryOffset();
  }
  std::pair<uint32_t, uint32_t> SummaryLinks(uint64_t offset) const {
    const std::vector<uint8_t> bytes = OutputAt(offset, 64);
    const SummaryPacketReader summary(bytes.data());
    return {summary.startPacketOffset(), summary.previousSummaryOffset()};
  }

  static constexpr char kOutput[] = "/merged.tsd";
  FakeFileSystem files_;
  MergeReport report_;
};

TEST_P(LargeOutput, LinksBelow4GiBAreExactAndALinkBeyondFailsTheRun) {
  const Layout& layout = GetParam();
  const bool merged = Merge(layout);
  // The first summary is always written, whole and linked to the first start.
  EXPECT_EQ(SummaryLinks(layout.first_summary), std::make_pair(576u, 0u));
  if (!layout.fails_after) {
    ASSERT_TRUE(merged) << report_.error_text;
    EXPECT_EQ(files_.Size(kOutput), layout.SecondSummary() + 64);
    EXPECT_EQ(StartLink(layout.SecondStart()), layout.first_summary);
    EXPECT_EQ(SummaryLinks(layout.SecondSummary()),
              std::make_pair(static_cast<uint32_t>(layout.SecondStart()),
                             static_cast<uint32_t>(layout.first_summary)));
    return;
  }
  EXPECT_FALSE(merged);
  const std::string text =
      std::string(layout.one_file ? "/first.tsd" : "/second.tsd") + ": " + kOffsetsBeyond4GiB;
  EXPECT_EQ(report_.error_text, text);
  const std::string trailer = FailedMergeTrailer(text);
  EXPECT_EQ(files_.Size(kOutput), *layout.fails_after + trailer.size());
  const std::vector<uint8_t> end = OutputAt(*layout.fails_after, trailer.size());
  EXPECT_EQ(std::string(end.begin(), end.end()), trailer);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Layouts, LargeOutput,
    ::testing::Values(
        // The second start packet lies at 4 GiB - 1, the last offset a link can hold.
        Layout{"LinksJustBelow4GiB", k4GiB - 65, 0, false, std::nullopt},
        // The start packet itself lies at exactly 4 GiB; its summary cannot record that.
        Layout{"SummaryThatWouldLinkAStartAt4GiB", k4GiB - 64, 0, false, k4GiB + 24 + kDataSize},
        // The summary at 4 GiB was written; the second file's data before its start too.
        Layout{"StartThatWouldLinkASummaryAt4GiB", k4GiB, 1, false, k4GiB + 64 + kDataSize},
        // All in one file: the segment after a summary beyond 4 GiB cannot link back to it.
        Layout{"StartInTheSameFileAfterASummaryBeyond4GiB", k4GiB + 16, 0, true, k4GiB + 80}),
    [](const ::testing::TestParamInfo<Layout>& row) { return row.param.name; });
// clang-format on

}  // namespace
