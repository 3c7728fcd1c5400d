// Which channel headers and data packets reach the merged recording.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge_test_support.h"

namespace merge_test {
namespace {

using Fields = RecordingBuilder::ChannelFields;

std::vector<uint8_t> HeaderBytes(const Fields& fields) {
  KorChannelHeader header = RecordingBuilder::ChannelHeader(fields);
  return {header.bytes.begin(), header.bytes.end()};
}

// The data packet that RecordingBuilder::Data writes.
std::vector<uint8_t> DataBytes(uint16_t tag, size_t samples, uint16_t first_value) {
  RecordingBuilder builder;
  builder.Data(static_cast<uint16_t>(tag & ~kDataPacketBit), samples, first_value);
  const std::vector<uint8_t> file = builder.Build();
  return {file.begin() + KorFileHeader::kSize, file.end()};
}

class ChannelFilter : public MergeTest {};

TEST_F(ChannelFilter, HeadersOfTheSelectedChannelsComeFromTheFirstFileOnly) {
  const Fields a{.name = "A", .index = 0x8000}, b{.name = "B", .index = 0x8001},
      c{.name = "C", .index = 0x8002}, d{.name = "D", .index = 0x8003};
  RecordingBuilder first;
  first.Channel(a).Channel(b).Channel(c).Channel(d);
  for (uint16_t n = 0; n < 4; ++n) first.Data(n, 3, 100);
  first.Summary({});
  // The later file has the same names under other channel numbers, and one name more.
  const Fields d2{.name = "D", .index = 0x8000}, c2{.name = "C", .index = 0x8001},
      a2{.name = "A", .index = 0x8002}, e2{.name = "E", .index = 0x8003};
  RecordingBuilder second;
  second.Channel(d2).Channel(c2).Channel(a2).Channel(e2);
  for (uint16_t n = 0; n < 4; ++n) second.Data(n, 3, 200);
  second.Summary({});
  ChannelSelection selection{{"A", true}, {"B", false}, {"C", true}, {"D", true}};

  MergeResult result = MergeInto(FreshPath("out"), {Write(first), Write(second)}, selection);

  ASSERT_TRUE(result.ok) << result.report.error_text;
  const ParsedRecording out = result.Parsed();
  EXPECT_EQ(out.header.channelCount(), 3u);
  ASSERT_GE(out.packets.size(), 3u);
  EXPECT_EQ(out.packets[0].bytes, HeaderBytes(a));
  EXPECT_EQ(out.packets[1].bytes, HeaderBytes(c));
  EXPECT_EQ(out.packets[2].bytes, HeaderBytes(d));
  EXPECT_EQ(out.WithTag(kTagChannelHeader).size(), 3u);
  // Data keeps its file's own tags: the later file's "D" is channel 0, its "A" channel 2.
  const std::vector<std::vector<uint8_t>> data{
      DataBytes(0x8000, 3, 100), DataBytes(0x8002, 3, 100), DataBytes(0x8003, 3, 100),
      DataBytes(0x8000, 3, 200), DataBytes(0x8001, 3, 200), DataBytes(0x8002, 3, 200)};
  std::vector<std::vector<uint8_t>> written;
  for (const FilePacket& packet : out.packets) {
    if (packet.Tag() & kDataPacketBit) written.push_back(packet.bytes);
  }
  EXPECT_EQ(written, data);
  EXPECT_TRUE(result.Lines().empty());
  // A name the selection did not have is added to it, as not merged.
  EXPECT_EQ(selection,
            (ChannelSelection{{"A", true}, {"B", false}, {"C", true}, {"D", true}, {"E", false}}));
}

TEST_F(ChannelFilter, MissingSelectedHeadersAreReportedAfterEveryFile) {
  RecordingBuilder first;
  first.Channel({.name = "A", .index = 0x8000}).Data(0, 2).Summary({});
  RecordingBuilder second;
  second.Channel({.name = "A", .index = 0x8000}).Data(0, 2).Summary({});

  MergeResult result =
      Merge({Write(first), Write(second)}, {{"A", true}, {"Nowhere", true}, {"Off", false}});

  EXPECT_EQ(result.Parsed().header.channelCount(), 2u);
  EXPECT_EQ(result.Parsed().WithTag(kTagChannelHeader).size(), 1u);
  EXPECT_EQ(result.Lines(),
            (std::vector<std::string>{"ERROR: missing one or more channel headers",
                                      "ERROR: missing one or more channel headers"}));
  // A header that promises a channel it does not hold makes no recording: the run fails.
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.report.error_text, result.output_path + ": " + kOutputFailsItsCheck +
                                          "channel header 2 of 2, at offset 576: Channel header "
                                          "not recognized");
}

// Two channels of one name, that name chosen (only --raw gets this far): the merge cannot tell
// which is meant, and fails instead of writing one header with the data of both.
TEST_F(ChannelFilter, AChosenNameThatTwoChannelsCarryFailsTheRun) {
  RecordingBuilder first;
  first.Channel({.name = "A", .index = 0x8000}).Channel({.name = "A", .index = 0x8001});
  first.Data(0, 2, 10).Data(1, 2, 20).Summary({});
  const std::string path = Write(first);

  MergeResult result = Merge({path}, {{"A", true}});

  EXPECT_FALSE(result.ok);
  const std::string text = path + ": " + kChannelNameRepeated + "A'";
  EXPECT_EQ(result.report.error_text, text);
  EXPECT_TRUE(EndsWith(result.output, Trailer(text)));
}

// A header of a chosen channel inside the stream of the first file goes beyond their number.
TEST_F(ChannelFilter, HeadersBeyondTheSelectedCountAreDroppedButTheirDataIsKept) {
  RecordingBuilder first;
  first.Channel({.name = "A", .index = 0x8000});
  first.Data(0, 2, 10).Bytes(HeaderBytes({.name = "A", .index = 0x8001}));
  first.Data(1, 2, 20).Summary({});

  MergeResult result = Merge({Write(first)}, {{"A", true}});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  const ParsedRecording out = result.Parsed();
  EXPECT_EQ(out.Tags(), (std::vector<uint16_t>{kTagChannelHeader, 0x8000, 0x8001, kTagSummary}));
  EXPECT_EQ(out.packets[0].bytes, HeaderBytes({.name = "A", .index = 0x8000}));
  EXPECT_EQ(result.Lines(), std::vector<std::string>{"ERROR: too many channel headers packets"});
}

TEST_F(ChannelFilter, TheLastHeaderOfAnIndexDecidesItsData) {
  RecordingBuilder unselected_last;
  unselected_last.Channel({.name = "A", .index = 0x8000}).Channel({.name = "B", .index = 0x8000});
  unselected_last.Data(0, 2, 10).Summary({});
  RecordingBuilder selected_last;
  selected_last.Channel({.name = "B", .index = 0x8000}).Channel({.name = "A", .index = 0x8000});
  selected_last.Data(0, 2, 20).Summary({});

  MergeResult result = Merge({Write(unselected_last), Write(selected_last)}, {{"A", true}});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  EXPECT_EQ(result.Parsed().Tags(),
            (std::vector<uint16_t>{kTagChannelHeader, kTagSummary, 0x8000, kTagSummary}));
  EXPECT_EQ(result.Parsed().packets[2].bytes, DataBytes(0x8000, 2, 20));
}

TEST_F(ChannelFilter, EveryFileStartsWithNoChannelKept) {
  RecordingBuilder first;
  first.Channel({.name = "A", .index = 0x8000}).Data(0, 2, 10).Summary({});
  RecordingBuilder without_headers;
  without_headers.Data(0, 2, 20).Summary({});

  MergeResult result = Merge({Write(first), Write(without_headers)}, {{"A", true}});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  EXPECT_EQ(result.Parsed().Tags(),
            (std::vector<uint16_t>{kTagChannelHeader, 0x8000, kTagSummary, kTagSummary}));
  EXPECT_EQ(result.Parsed().packets[1].bytes, DataBytes(0x8000, 2, 10));
}

struct DataCase {
  const char* name;
  std::string channel_name;  // of the one channel header
  uint16_t index;            // of that header
  bool selected;             // the flag of "Chan" in the selection
  uint16_t tag;              // of the data packet
  size_t payload;            // bytes after the prefix
  bool written;
  std::string line;
  // Whether the merged file is a recording: a header the reader rejects (a channel number above
  // 20, no index) or one promised and missing fails the run's check, whatever the data did.
  bool recording = true;
};

class DataPacketRule : public MergeTest, public ::testing::WithParamInterface<DataCase> {};

TEST_P(DataPacketRule, KeepsOrDropsWithItsLine) {
  const DataCase& c = GetParam();
  RecordingBuilder file;
  file.Channel({.name = c.channel_name, .index = c.index});
  const std::vector<uint8_t> packet = PacketBytes(c.tag, std::vector<uint8_t>(c.payload, 0x77));
  file.Bytes(packet).Summary({});

  MergeResult result = Merge({Write(file)}, {{"Chan", c.selected}});

  EXPECT_EQ(result.ok, c.recording) << result.report.error_text;
  if (!c.recording) {
    EXPECT_EQ(result.report.error_text.rfind(result.output_path + ": " + kOutputFailsItsCheck, 0),
              0u)
        << result.report.error_text;
  }
  EXPECT_EQ(result.Parsed().Contains(packet), c.written);
  const std::vector<std::string> expected_lines =
      c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line};
  EXPECT_EQ(result.Lines(), expected_lines);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, DataPacketRule,
    ::testing::Values(
        // name, channel name, header index, selected, data tag, payload bytes, written, line
        DataCase{"Selected", "Chan", 0x8000, true, 0x8000, 6, true, ""},
        DataCase{"SelectedEmpty", "Chan", 0x8003, true, 0x8003, 0, true, ""},
        DataCase{"Unselected", "Chan", 0x8000, false, 0x8000, 6, false, ""},
        DataCase{"NameNotInSelection", "Other", 0x8000, true, 0x8000, 6, false, "ERROR: missing one or more channel headers", false},
        DataCase{"NoHeaderForTag", "Chan", 0x8000, true, 0x8001, 6, false, ""},
        DataCase{"SelectedOddSize", "Chan", 0x8000, true, 0x8000, 3, false, "illegal number of bytes in data packet (should be even)"},
        DataCase{"UnselectedOddSizeSilent", "Chan", 0x8000, false, 0x8000, 3, false, ""},
        DataCase{"Channel20", "Chan", 0x8014, true, 0x8014, 2, true, ""},
        DataCase{"Channel21", "Chan", 0x8015, true, 0x8015, 2, false, "ERROR: Illegal channel index in data packet header", false},
        DataCase{"Channel21OddSizeGivesTheOddLine", "Chan", 0x8015, true, 0x8015, 1, false, "illegal number of bytes in data packet (should be even)", false},
        DataCase{"TagFFFF", "Chan", 0xFFFF, true, 0xFFFF, 2, false, "ERROR: Illegal channel index in data packet header", false},
        // The whole 16-bit tag is looked up: an index without bit 15 never matches data.
        DataCase{"IndexWithoutDataBit", "Chan", 0x0005, true, 0x8005, 2, false, ""},
        // A name filling its 8-byte field has no terminator and is read to the field's end.
        DataCase{"NameOfEightCharacters", "ChanChan", 0x8000, true, 0x8000, 2, false, "ERROR: missing one or more channel headers", false}),
    [](const ::testing::TestParamInfo<DataCase>& row) { return row.param.name; });
// clang-format on

TEST_F(ChannelFilter, NameOfEightCharactersIsLookedUpWhole) {
  RecordingBuilder file;
  file.Channel({.name = "ChanChan", .index = 0x8000}).Data(0, 2).Summary({});

  MergeResult result = Merge({Write(file)}, {{"ChanChan", true}, {"ChanCha", false}});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  EXPECT_EQ(result.Parsed().Tags(),
            (std::vector<uint16_t>{kTagChannelHeader, 0x8000, kTagSummary}));
}

}  // namespace
}  // namespace merge_test
