// The checker against the merge: what a merge writes passes, what a failed merge leaves is
// damage with the trailer's text, and the packets the checker says a merge drops are the
// packets the merge drops.

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "check/recording_checker.h"
#include "merge_test_support.h"
#include "recording/recording_set.h"
#include "samples/sample_recordings.h"
#include "support/check_bytes.h"

namespace merge_test {
namespace {

using test_support::CheckBytes;

std::set<std::string> RulesFound(const CheckReport& report) {
  std::set<std::string> rules;
  for (const RuleCount& rule : report.rule_counts) rules.insert(rule.rule);
  return rules;
}

TEST_F(MergeTest, SampleRecordingsAndTheirMergePass) {
  const std::vector<WrittenSample> samples =
      WriteSampleRecordings(dir_.Path("samples"), {.files = 3, .minutes = 1, .seed = 3});
  std::vector<std::string> paths;
  for (const WrittenSample& sample : samples) {
    paths.push_back(sample.path);
    const CheckReport report = CheckRecordingFile(sample.path, platform::DefaultFileSystem());
    EXPECT_TRUE(report.Passed()) << sample.path << ": " << report.first_damage->message;
    // The recorder writes its set-up structures before the first segment.
    EXPECT_EQ(RulesFound(report), std::set<std::string>{"before-first-start"});
  }
  RecordingSet set = LoadRecordingSet(paths, MergeOrder::kByStartTime);
  MergeResult merged = Merge(set.FileList(), set.selection);
  ASSERT_TRUE(merged.ok) << merged.report.error_text;

  const CheckReport report = CheckBytes(merged.output, 0, LinkRule::kExact);
  EXPECT_TRUE(report.Passed()) << report.first_damage->message;
  EXPECT_EQ(report.segment_count, 4u);
  // The merge adds the counts of earlier files to the first summary packet of a file only; the
  // second segment of the two-segment file then counts less than the summary before it.
  EXPECT_EQ(RulesFound(report), (std::set<std::string>{"before-first-start", "counts-decrease"}));
}

struct MergeCase {
  const char* name;
  std::vector<int64_t> start_seconds;  // one input of one segment for each, in this order
  std::vector<uint32_t> start_ticks;
};

void PrintTo(const MergeCase& c, std::ostream* out) {
  *out << c.name;
}

class MergedOutputTest : public MergeTest, public ::testing::WithParamInterface<MergeCase> {};

// Whatever the merge had to repair, its output is a recording without damage.
TEST_P(MergedOutputTest, Passes) {
  const MergeCase& c = GetParam();
  std::vector<std::string> files;
  for (size_t i = 0; i < c.start_seconds.size(); ++i) {
    RecordingBuilder builder = OneSegment(c.start_seconds[i], c.start_ticks[i]);
    files.push_back(Write(builder));
  }
  RecordingBuilder summary_only;
  summary_only.Summary({.tick = 7});
  files.push_back(Write(summary_only));

  MergeResult merged = Merge(files, {{"EEG", true}, {"ECG", true}});
  ASSERT_TRUE(merged.ok) << merged.report.error_text;
  const CheckReport report = CheckBytes(merged.output, 0, LinkRule::kExact);
  EXPECT_TRUE(report.Passed()) << report.first_damage->message;
  EXPECT_EQ(report.segment_count, c.start_seconds.size() + 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Repairs, MergedOutputTest,
    ::testing::Values(
        MergeCase{"InOrderTicksAgree", {0, 3600}, {0, 3600000}},
        MergeCase{"ClockRestarted", {0, 3600, 7200}, {0, 0, 5}},
        MergeCase{"NotSorted", {3600, 0}, {0, 0}},
        MergeCase{"ThreeDaysApart", {0, 3 * 86400}, {500, 0}}),
    [](const ::testing::TestParamInfo<MergeCase>& row) { return row.param.name; });
// clang-format on

TEST_F(MergeTest, AFailedMergeLeavesDamageWithTheTrailersText) {
  RecordingBuilder first = OneSegment(0, 0);
  std::vector<uint8_t> cut = OneSegment(3600, 0).Build();
  cut.resize(cut.size() - 10);
  const std::vector<std::vector<std::string>> runs = {
      {Write(first), Write(cut)},                      // fails inside the second input
      {Write(first), Write(std::vector<uint8_t>(9))},  // the second is no recording
      {dir_.Path("missing.tsd"), Write(first)},        // nothing of a recording was written
  };
  for (const std::vector<std::string>& files : runs) {
    MergeResult merged = Merge(files, {{"EEG", true}});
    ASSERT_FALSE(merged.ok);
    const std::string trailer = Trailer(merged.report.error_text);

    const CheckReport report = CheckBytes(merged.output, 0, LinkRule::kExact);
    ASSERT_TRUE(report.damaged);
    EXPECT_EQ(report.first_damage->rule, "failed-merge");
    EXPECT_EQ(report.first_damage->offset, merged.output.size() - trailer.size());
    const std::string text = "FATAL ERROR line of a failed merge: " + merged.report.error_text;
    EXPECT_EQ(
        report.first_damage->message.substr(report.first_damage->message.size() - text.size()),
        text);
  }
}

class DropTest : public MergeTest, public ::testing::WithParamInterface<uint32_t> {};

// A recording of the given release holding every packet a merge may drop, merged alone: the
// merge writes exactly the packets on which the checker makes no drop remark.
TEST_P(DropTest, TheCheckerNamesThePacketsTheMergeDrops) {
  const KorChannelHeader stray = RecordingBuilder::ChannelHeader({.name = "XYZ", .index = 0x8007});
  RecordingBuilder input = OneSegment(0, 0, GetParam(), [&](RecordingBuilder& b) {
    b.Packet(11, {}).Packet(0, {1, 2}).Packet(kTagFileHeader, std::vector<uint8_t>(508));
    b.Bytes({stray.bytes.begin(), stray.bytes.end()});
    b.Packet(0x8015, {1, 2}).Packet(0x8005, {1, 2}).Packet(0x8000, {1, 2, 3});
    b.Packet(kTagVersioned6, {3, 0}).Packet(kTagVersioned7, {9, 0}).Packet(kTagVersioned6, {1});
    b.Packet(kTagFilter, {1, 2}).Packet(kTagNine, {}).Packet(kTagTable, {1, 2});
    b.Packet(kTagTickStamped, {1}).Packet(kTagStart, std::vector<uint8_t>(18));
    b.Packet(kTagSummary, std::vector<uint8_t>(20)).Data(1, 2);
  });
  const std::vector<uint8_t> bytes = input.Build();
  const CheckReport input_report = CheckBytes(bytes);
  ASSERT_TRUE(input_report.Passed());
  std::set<uint64_t> dropped;
  for (const CheckFinding& finding : input_report.findings) {
    if (finding.rule.rfind("drop-", 0) == 0) dropped.insert(finding.offset);
  }

  MergeResult merged = Merge({Write(bytes)}, {{"EEG", true}, {"ECG", true}});
  ASSERT_TRUE(merged.ok) << merged.report.error_text;

  std::vector<std::pair<uint16_t, uint16_t>> kept;
  for (const FilePacket& packet : ParseRecording(bytes).packets) {
    if (!dropped.count(packet.offset)) kept.emplace_back(packet.Tag(), packet.Size());
  }
  std::vector<std::pair<uint16_t, uint16_t>> written;
  for (const FilePacket& packet : merged.Parsed().packets) {
    written.emplace_back(packet.Tag(), packet.Size());
  }
  EXPECT_EQ(written, kept);
  EXPECT_GE(dropped.size(), 12u);
  const CheckReport output_report = CheckBytes(merged.output, 0, LinkRule::kExact);
  EXPECT_TRUE(output_report.Passed());
  for (const CheckFinding& finding : output_report.findings)
    EXPECT_NE(finding.rule.rfind("drop-", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Releases, DropTest, ::testing::Values(1u, 4u, 5u));

}  // namespace
}  // namespace merge_test
