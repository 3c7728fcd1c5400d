/*
 * Tests RecordingChecker, which takes a recording's bytes in any pieces through Feed and then
 * Finish, and reports damage, remarks, segments and packet counts. It also tests
 * CheckRecordingFile, which reads a file through a file system. Fixture builders on top of
 * RecordingBuilder give known offsets. Parameterized suites hold one row per rule: DamageTest rows
 * expect a first damage, RemarkTest rows exactly one remark, ValidRecordingTest rows nothing, and
 * NoDamageTest rows only the remarks they name. Most rows are also fed byte by byte and cut in
 * two, and are compared with what LoadedRecording accepts.
 */
#include "check/recording_checker.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "recording/header_reader.h"
#include "recording/loaded_recording.h"
#include "samples/recording_builder.h"
#include "support/check_bytes.h"
#include "support/fake_file_system.h"
#include "support/header_faults.h"
#include "support/packets.h"
#include "support/synthetic_recording.h"

namespace {

using Bytes = std::vector<uint8_t>;
using test_support::CheckBytes;

// The start and stop times of a one-minute segment. Rows whose expected messages quote times
// depend on these two.
const KorTimeStamp kNine = MakeTimeStamp(2012, 6, 20, 9, 0, 0);
const KorTimeStamp kNineOhOne = MakeTimeStamp(2012, 6, 20, 9, 1, 0);

// Offsets in the fixtures: the file header (512 bytes) and the channel headers EEG (channel 0)
// and ECG (channel 1) end at 640, where the start packet (24 bytes) lies; what a case adds
// follows at 664.
constexpr uint64_t kStartOffset = 640;
// 640 plus the 24-byte start packet.
constexpr uint64_t kMiddleOffset = 664;

// Only headers, with no packet yet, so rows can put packets before the first start. The release is
// a parameter, so rows can test release-dependent rules.
RecordingBuilder Begin(uint32_t release = 5) {
  RecordingBuilder builder;
  builder.Release(release).StartTime(kNine);
  builder.Channel({.name = "EEG", .unit = "uV", .index = 0x8000});
  builder.Channel({.name = "ECG", .unit = "mV", .index = 0x8001});
  return builder;
}

// The start packet lands at kStartOffset with tick 1000, the tick that the ticks-backwards row
// compares against.
RecordingBuilder Started(uint32_t release = 5) {
  RecordingBuilder builder = Begin(release);
  builder.Start(1000, kNine);
  return builder;
}

// Data (40 bytes) and the summary that closes the segment; in a recording of one segment the
// summary lies at 704 and the file ends at 768.
Bytes End(RecordingBuilder& builder) {
  // The running counts of 2 epochs and 1 event are what the counts-decrease row's second summary
  // falls below.
  builder.Data(0, 18).Summary(
      {.tick = 61000, .stopTime = kNineOhOne, .epochCount = 2, .eventCount = 1});
  return builder.Build();
}

// A whole recording with `middle` after its start packet.
Bytes WithMiddle(const std::function<void(RecordingBuilder&)>& middle, uint32_t release = 5) {
  // The release goes to Begin, so release-dependent rows (0, 1, 4) still get a whole one-segment
  // recording.
  RecordingBuilder builder = Started(release);
  middle(builder);
  return End(builder);
}

// 768 bytes, with the summary at 704.
Bytes Valid() {
  return WithMiddle([](RecordingBuilder&) {});
}

Bytes Concat(Bytes bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// Used to end a file inside a header. 300 falls inside the 512-byte file header. 586 falls 10
// bytes into the second channel header, which starts at 576.
Bytes Cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// The edit runs after the channel headers and before the start packet, so a header fault never
// moves the packet offsets that rows expect.
Bytes WithHeader(const std::function<void(RecordingBuilder&)>& edit) {
  RecordingBuilder builder = Begin();
  edit(builder);
  builder.Start(1000, kNine);
  return End(builder);
}

// Headers go in raw, bypassing Channel's fields. No release or start time is set here.
Bytes WithChannels(const std::vector<KorChannelHeader>& channels) {
  RecordingBuilder builder;
  for (const KorChannelHeader& channel : channels) builder.RawChannelHeader(channel);
  builder.Start(1000, kNine);
  return End(builder);
}

KorChannelHeader ChannelWithIndex(uint16_t index) {
  return RecordingBuilder::ChannelHeader({.name = "C", .unit = "uV", .index = index});
}

// A start packet at tick 1000, which the builder does not link.
Bytes StartLinkedTo(uint32_t previous_summary) {
  // The packet is made at its recorded size and filled through a view, so the link value can be
  // anything, even a wrong one.
  Bytes packet = test_support::EmptyPacket(kTagStart, StartPacketView::kRecordedSize);
  StartPacketView start(packet.data());
  start.setTick(1000);
  start.setPreviousSummaryOffset(previous_summary);
  start.setStartTime(kNine);
  return packet;
}

Bytes SummaryLinkedTo(uint32_t start, uint32_t previous_summary) {
  // Only the links vary. The tick and stop time match End's summary.
  return RecordingBuilder::SummaryBytes({.tick = 61000, .stopTime = kNineOhOne}, start,
                                        previous_summary);
}

// The 16-bit structure version (tags 6 and 7) and two more bytes.
Bytes Versioned(uint16_t version) {
  // The version is written low byte first.
  return {static_cast<uint8_t>(version), static_cast<uint8_t>(version >> 8), 0, 0};
}

// The expected first finding of a row: its rule, the byte offset it names, and its exact message.
// DamageTest and RemarkTest share this type.
struct FindingCase {
  const char* name;
  std::function<Bytes()> make;
  const char* rule;
  uint64_t offset;
  std::string message;
};

// Failures name the row, not its bytes.
void PrintTo(const FindingCase& c, std::ostream* out) {
  *out << c.name;
}

// The same report however the bytes are split: one byte at a time, and cut in two anywhere.
void ExpectSameInAnyPieces(const Bytes& bytes, const CheckReport& whole) {
  // CheckBytes's second argument sets the piece size.
  EXPECT_EQ(CheckBytes(bytes, 1), whole);
  // cut runs from 0 to the full size inclusive, so an empty first or last piece is tried as well.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    // A fresh checker for each cut, since a finished checker ignores further bytes.
    RecordingChecker checker;
    checker.Feed(bytes.data(), cut);
    checker.Feed(bytes.data() + cut, bytes.size() - cut);
    // ASSERT ends the loop at the first differing cut instead of reporting every later cut.
    ASSERT_EQ(checker.Finish(), whole) << "cut at " << cut;
  }
}

// The reader rejects every damaged file, in the words the checker quotes, and loads every
// other one.
void ExpectReaderAgrees(const Bytes& bytes, const CheckReport& report) {
  test_support::FakeFileSystem files;
  files.AddFile("/r.tsd", bytes);
  LoadedRecording recording(files);
  const bool loaded = recording.Load("/r.tsd");
  // An undamaged report must load. The reader's text is shown if it does not.
  if (!report.damaged) {
    EXPECT_TRUE(loaded) << recording.ErrorText();
    return;
  }
  if (loaded) return;  // stricter than the reader: framing, links, channel count, trailer
  for (const CheckFinding& finding : report.findings) {
    if (finding.rule == "failed-merge") return;  // said instead of the reader's words
  }
  // Drops as many characters as the reader's "/r.tsd: " prefix has, leaving the words a finding
  // should quote.
  const std::string reader_words = recording.ErrorText().substr(std::string("/r.tsd: ").size());
  bool quoted = false;
  for (const CheckFinding& finding : report.findings) {
    const std::string& m = finding.message;
    // It is enough for any one finding's message to contain the reader's words.
    quoted |= m.size() >= reader_words.size() && m.find(reader_words) != std::string::npos;
  }
  EXPECT_TRUE(quoted) << "no finding quotes the reader: " << recording.ErrorText();
}

class DamageTest : public ::testing::TestWithParam<FindingCase> {};

TEST_P(DamageTest, NamesTheFirstDamageWithItsOffset) {
  const FindingCase& c = GetParam();
  const Bytes bytes = c.make();
  const CheckReport report = CheckBytes(bytes);

  EXPECT_TRUE(report.damaged);
  EXPECT_FALSE(report.Passed());
  // first_damage is dereferenced below, so the test stops here if it is absent.
  ASSERT_TRUE(report.first_damage.has_value());
  EXPECT_EQ(report.first_damage->rule, c.rule);
  EXPECT_EQ(report.first_damage->offset, c.offset);
  EXPECT_EQ(report.first_damage->message, c.message);
  EXPECT_EQ(report.first_damage->severity, Severity::kDamage);
  // file_size counts every input byte, even those after the damage.
  EXPECT_EQ(report.file_size, bytes.size());
  ExpectReaderAgrees(bytes, report);
  ExpectSameInAnyPieces(bytes, report);
}

// Appended to several prefixes, so a failed-merge finding is placed where the trailer starts: 768
// after a whole recording, 576 after a cut at 576, and 0 on its own.
const std::string kTrailer = "\nFATAL ERROR: /data/in2.tsd: Couldn't read file header\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    OneRowPerRule, DamageTest,
    ::testing::Values(
        // What the reader rejects, in its words.
        FindingCase{"FileHeaderIncomplete", [] { return Cut(Valid(), 300); }, "file-header-incomplete", 0,
                    "file header at offset 0: Couldn't read file header (the file ends after 300 bytes)"},
        FindingCase{"ChannelHeaderIncomplete", [] { return Cut(Valid(), 586); }, "channel-header-incomplete", 576,
                    "channel header 2 of 2, at offset 576: Couldn't read channel header (the file ends at offset 586)"},
        FindingCase{"FewerChannelHeadersThanCounted",
                    [] { RecordingBuilder b = Begin(); b.HeaderChannelCount(3).Start(1000, kNine); return End(b); },
                    "channel-header-unrecognized", 640,
                    "channel header 3 of 3, at offset 640: Channel header not recognized"},
        FindingCase{"ChannelIndexMissing", [] { return WithChannels({ChannelWithIndex(0x8000), ChannelWithIndex(0xFFFF)}); },
                    "channel-index-missing", 576, "channel header 2 of 2, at offset 576: Valid channel index required"},
        FindingCase{"ChannelNumberTwice", [] { return WithChannels({ChannelWithIndex(0x8003), ChannelWithIndex(0x0003)}); },
                    "channel-index-illegal", 576, "channel header 2 of 2, at offset 576: Illegal channel index in channel header"},
        FindingCase{"SummaryWithoutSignature", [] { Bytes b = Valid(); b.back() = 'Z'; return b; }, "summary-at-end", 704,
                    "summary at offset 704 (the last 64 bytes of the file): Failed to read Summary information at end of file"},
        // Framing.
        FindingCase{"PacketOfThreeBytes", [] { return WithMiddle([](RecordingBuilder& b) { b.PacketWithSize(0x8000, 3, {}); }); },
                    "packet-size", 664, "packet at offset 664 has an impossible size of 3 bytes (a packet holds 4 to 16384 bytes)"},
        FindingCase{"PacketOf16385Bytes", [] { return WithMiddle([](RecordingBuilder& b) { b.PacketWithSize(kTagFilter, 16385, {}); }); },
                    "packet-size", 664, "packet at offset 664 has an impossible size of 16385 bytes (a packet holds 4 to 16384 bytes)"},
        FindingCase{"EndsInsideAPrefix", [] { Bytes b = Valid(); b.insert(b.end(), {0x00, 0x80}); return b; }, "truncated", 768,
                    "the file ends 2 bytes into the prefix of the packet at offset 768"},
        FindingCase{"EndsInsideAPacket", [] { RecordingBuilder b = Started(); End(b); b.PacketWithSize(0x8000, 100, Bytes(10)); return b.Build(); },
                    "truncated", 768, "the packet at offset 768 is cut off: the file ends after 14 of its 100 bytes"},
        FindingCase{"LastPacketNotASummary", [] { RecordingBuilder b = Started(); End(b); b.Data(1, 8); return b.Build(); },
                    "last-packet", 768, "the last packet, at offset 768, is not a 64-byte summary packet (tag 0x8001, 20 bytes)"},
        // The reader finds "SUMY" in the last 64 bytes; they are not a summary packet.
        FindingCase{"LastPacketDataSignedLikeASummary",
                    [] { RecordingBuilder b = Started(); End(b); Bytes d(60, 0); std::copy_n("SUMY", 4, d.end() - 4); b.Packet(0x8001, d); return b.Build(); },
                    "last-packet", 768, "the last packet, at offset 768, is not a 64-byte summary packet (tag 0x8001, 64 bytes)"},
        FindingCase{"NoPacketAfterTheHeaders", [] { return Begin().Build(); }, "last-packet", 640,
                    "no packet follows the headers: the file ends at offset 640 without a summary packet"},
        FindingCase{"MoreChannelHeadersThanCounted",
                    [] { RecordingBuilder b = Begin(); b.HeaderChannelCount(1).Start(1000, kNine); return End(b); },
                    "channel-count", 576, "channel header at offset 576 follows the 1 channel headers that the file header's channelCount announces"},
        // Links.
        FindingCase{"StartLinkedToNothing", [] { RecordingBuilder b = Begin(); b.Bytes(StartLinkedTo(99)); return End(b); }, "start-link", 640,
                    "start packet at offset 640: previousSummaryOffset is 99, but there is no summary packet before it (0)"},
        FindingCase{"SecondStartLinkedElsewhere",
                    [] { Bytes b = Valid(); Bytes s = StartLinkedTo(600); b.insert(b.end(), s.begin(), s.end()); Bytes e = SummaryLinkedTo(768, 704); b.insert(b.end(), e.begin(), e.end()); return b; },
                    "start-link", 768, "start packet at offset 768: previousSummaryOffset is 600, but the most recent summary packet before it is at offset 704"},
        FindingCase{"SummaryNamesAnotherStart", [] { RecordingBuilder b = Started(); b.Bytes(SummaryLinkedTo(600, 0)); return b.Build(); },
                    "summary-start-link", 664, "summary packet at offset 664: startPacketOffset is 600, but the most recent start packet before it is at offset 640"},
        FindingCase{"SummaryNamesAnotherSummary", [] { RecordingBuilder b = Started(); b.Bytes(SummaryLinkedTo(640, 512)); return b.Build(); },
                    "summary-link", 664, "summary packet at offset 664: previousSummaryOffset is 512, but there is no summary packet before it (0)"},
        // The partial output of a failed merge, wherever it failed.
        FindingCase{"FailedMergeAfterAPacket", [] { return Concat(Valid(), kTrailer); }, "failed-merge", 768,
                    "at offset 768 it ends with the FATAL ERROR line of a failed merge: /data/in2.tsd: Couldn't read file header"},
        FindingCase{"FailedMergeInTheChannelHeaders", [] { return Concat(Cut(Valid(), 576), kTrailer); }, "failed-merge", 576,
                    "at offset 576 it ends with the FATAL ERROR line of a failed merge: /data/in2.tsd: Couldn't read file header"},
        FindingCase{"FailedMergeBeforeItsHeader", [] { return Concat({}, kTrailer); }, "failed-merge", 0,
                    "at offset 0 it ends with the FATAL ERROR line of a failed merge: /data/in2.tsd: Couldn't read file header"},
        // Only a trailer that ends the file is one: "\nF" "AT" is a packet of 0x5441 bytes.
        FindingCase{"TrailerNotAtTheEnd", [] { return Concat(Valid(), kTrailer + "more"); }, "packet-size", 768,
                    "packet at offset 768 has an impossible size of 21569 bytes (a packet holds 4 to 16384 bytes)"}),
    [](const ::testing::TestParamInfo<FindingCase>& row) { return row.param.name; });
// clang-format on

// The rows the reader and the merge run too: the checker quotes the reader.
std::vector<FindingCase> HeaderFaultCases() {
  // Each fault shared with the reader and merge tests becomes a damage row at offset 0, expecting
  // the reader's text after the checker's location words.
  std::vector<FindingCase> cases;
  for (const test_support::HeaderFault& fault : test_support::HeaderFaults()) {
    // The edit is captured by copy because the lambda outlives this loop's variable.
    cases.push_back({fault.name, [edit = fault.edit] { return WithHeader(edit); }, fault.check_rule,
                     0, std::string("file header at offset 0: ") + fault.reader_text});
  }
  return cases;
}

// A second instantiation of the same suite, so the header-fault rows run through the same checks
// as the hand-written ones.
INSTANTIATE_TEST_SUITE_P(HeaderFaults, DamageTest, ::testing::ValuesIn(HeaderFaultCases()),
                         [](const ::testing::TestParamInfo<FindingCase>& row) {
                           return row.param.name;
                         });

// Rows that add a packet with Middle expect it at 664, right after the start packet. Rows that add
// after End expect 768. In the fewer-epochs row, the second summary is at 792: 768 plus the
// 24-byte start packet.
class RemarkTest : public ::testing::TestWithParam<FindingCase> {};

// A valid recording with one thing worth knowing: no damage, and that one remark.
TEST_P(RemarkTest, GivesOneRemarkAndNoDamage) {
  const FindingCase& c = GetParam();
  const Bytes bytes = c.make();
  const CheckReport report = CheckBytes(bytes);

  EXPECT_TRUE(report.Passed()) << report.first_damage->message;
  // Exactly one finding, a remark, must be reported, so a row that gives an extra remark fails.
  const CheckFinding expected{Severity::kRemark, c.rule, c.offset, c.message};
  EXPECT_EQ(report.findings, std::vector<CheckFinding>{expected});
  ExpectReaderAgrees(bytes, report);
  ExpectSameInAnyPieces(bytes, report);
}

// WithMiddle under a shorter name, used by the remark and valid rows.
Bytes Middle(const std::function<void(RecordingBuilder&)>& middle, uint32_t release = 5) {
  return WithMiddle(middle, release);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    OneRowPerRule, RemarkTest,
    ::testing::Values(
        FindingCase{"DataBeforeTheFirstStart", [] { RecordingBuilder b = Begin(); b.Data(0, 4).Start(1000, kNine); return End(b); },
                    "before-first-start", 640, "packet at offset 640 (tag 0x8000) comes before the first start packet"},
        FindingCase{"SummaryWithoutAStart", [] { RecordingBuilder b = Begin(); b.Summary({.tick = 5}); return b.Build(); },
                    "summary-without-start", 640, "summary packet at offset 640 closes no segment: no start packet before it"},
        FindingCase{"SecondSummaryInARow", [] { RecordingBuilder b = Started(); End(b); b.Summary({.tick = 61000, .epochCount = 2, .eventCount = 1}); return b.Build(); },
                    "summary-without-start", 768, "summary packet at offset 768 closes no segment: no start packet since the summary before it"},
        FindingCase{"TickBeforeTheStartTick", [] { return Middle([](RecordingBuilder& b) { b.TickStamped(999); }); },
                    "ticks-backwards", 664, "tick 999 of the packet at offset 664 is before tick 1000 of the packet at offset 640"},
        FindingCase{"FewerEpochsThanTheSegmentBefore",
                    [] { RecordingBuilder b = Started(); End(b); b.Start(70000, kNineOhOne).Summary({.tick = 80000, .epochCount = 1, .eventCount = 1}); return b.Build(); },
                    "counts-decrease", 792, "summary packet at offset 792 counts less than the summary packet before it, at offset 704: 1 epochs, 1 events, 0 aux after 2 epochs, 1 events, 0 aux"},
        FindingCase{"StopBeforeTheStart",
                    [] { RecordingBuilder b = Started(); b.Summary({.tick = 61000, .stopTime = MakeTimeStamp(2012, 6, 20, 8, 59, 59)}); return b.Build(); },
                    "stop-before-start", 664, "summary packet at offset 664: its stop time, 2012-06-20 08:59:59, is before the start of its segment, 2012-06-20 09:00:00 (start packet at offset 640)"},
        FindingCase{"ChannelNameUsedTwice",
                    [] { RecordingBuilder b; b.Release(5).StartTime(kNine).Channel({.name = "EEG", .index = 0x8000}).Channel({.name = "EEG", .index = 0x8001}).Start(1000, kNine); return End(b); },
                    "channel-name-repeated", 576, "channel header at offset 576 names its channel \"EEG\", as the channel header at offset 512 does; a merge cannot merge a channel of that name"},
        FindingCase{"UnknownTag", [] { return Middle([](RecordingBuilder& b) { b.Packet(11, {}); }); },
                    "drop-unknown-tag", 664, "packet at offset 664 has an unknown structure tag, 11; a merge drops it"},
        FindingCase{"SecondHeader", [] { return Middle([](RecordingBuilder& b) { b.Packet(kTagFileHeader, Bytes(508)); }); },
                    "drop-second-header", 664, "file header (tag 1) at offset 664 inside the packet stream; a merge drops it"},
        FindingCase{"ChannelHeaderInTheStream", [] { return Middle([](RecordingBuilder& b) { KorChannelHeader c = ChannelWithIndex(0x8002); b.Bytes({c.bytes.begin(), c.bytes.end()}); }); },
                    "drop-channel-header", 664, "channel header at offset 664 lies inside the packet stream; a merge drops it"},
        FindingCase{"DataOfChannel21", [] { return Middle([](RecordingBuilder& b) { b.Packet(0x8015, {1, 2}); }); },
                    "drop-data-channel-range", 664, "data packet at offset 664 is of channel 21 (tag 0x8015), above the last channel, 20; a merge drops it"},
        FindingCase{"DataOfAChannelWithoutHeader", [] { return Middle([](RecordingBuilder& b) { b.Data(5, 2); }); },
                    "drop-data-no-channel-header", 664, "data packet at offset 664 (tag 0x8005) is of a channel that no channel header of the file names; a merge drops it"},
        FindingCase{"DataOfOddSize", [] { return Middle([](RecordingBuilder& b) { b.Packet(0x8001, {1, 2, 3}); }); },
                    "drop-data-odd-size", 664, "data packet at offset 664 has an odd size (7 bytes) for 16-bit samples; a merge drops it"},
        FindingCase{"VersionedInRelease1", [] { return Middle([](RecordingBuilder& b) { b.Packet(kTagVersioned7, Versioned(1)); }, 1); },
                    "drop-versioned-release", 664, "tag-7 structure at offset 664 carries no data in release 1 (it needs a release above 1); a merge drops it"},
        FindingCase{"FilterInRelease1", [] { return Middle([](RecordingBuilder& b) { b.Packet(kTagFilter, {1, 2}); }, 1); },
                    "drop-filter-release", 664, "FILTER packet at offset 664 carries no data in release 1 (it needs a release above 1); a merge drops it"},
        FindingCase{"TableInRelease4", [] { return Middle([](RecordingBuilder& b) { b.Packet(kTagTable, {1, 2}); }, 4); },
                    "drop-table-release", 664, "TABLE packet at offset 664 carries no data in release 4 (it needs a release above 4); a merge drops it"},
        FindingCase{"StructureVersion8", [] { return Middle([](RecordingBuilder& b) { b.Packet(kTagVersioned6, Versioned(8)); }); },
                    "drop-structure-version", 664, "tag-6 structure at offset 664 has version 8, above 7; a merge drops it"},
        FindingCase{"Tag9", [] { return Middle([](RecordingBuilder& b) { b.Packet(kTagNine, {1, 2}); }); },
                    "drop-tag-9", 664, "tag-9 packet at offset 664; a merge never carries it"},
        FindingCase{"ShortStart", [] { return Middle([](RecordingBuilder& b) { b.Packet(kTagStart, Bytes(18)); }); },
                    "drop-too-short", 664, "start packet at offset 664 is too short for its fields (22 bytes, needs 23); a merge drops it"},
        FindingCase{"ShortVersioned", [] { return Middle([](RecordingBuilder& b) { b.Packet(kTagVersioned6, {7}); }); },
                    "drop-too-short", 664, "tag-6 structure at offset 664 is too short for its version (5 bytes, needs 6); a merge drops it"}),
    [](const ::testing::TestParamInfo<FindingCase>& row) { return row.param.name; });
// clang-format on

struct ValidCase {
  const char* name;
  std::function<Bytes()> make;
};

void PrintTo(const ValidCase& c, std::ostream* out) {
  *out << c.name;
}

class ValidRecordingTest : public ::testing::TestWithParam<ValidCase> {};

// What the builder makes as valid holds nothing worth a remark, and passes in any pieces.
TEST_P(ValidRecordingTest, PassesWithoutFindings) {
  // Each row builds its bytes afresh.
  const Bytes bytes = GetParam().make();
  const CheckReport report = CheckBytes(bytes);

  EXPECT_TRUE(report.Passed());
  EXPECT_EQ(report.findings, std::vector<CheckFinding>{});
  // rule_counts is checked too, so no finding can be hidden in the counts.
  EXPECT_TRUE(report.rule_counts.empty());
  ExpectReaderAgrees(bytes, report);
  ExpectSameInAnyPieces(bytes, report);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    BuilderRecordings, ValidRecordingTest,
    ::testing::Values(
        ValidCase{"OneSegment", Valid},
        ValidCase{"NoChannels", [] { RecordingBuilder b; b.Start(0, kNine).TickStamped(5).Summary({.tick = 9}); return b.Build(); }},
        ValidCase{"EveryStructureItsReleaseAllows",
                  [] { return Middle([](RecordingBuilder& b) {
                         // Tag 6 at version 7, the highest the StructureVersion8 row still
                         // accepts, together with an empty FILTER, a TABLE and a data packet
                         // without samples.
                         b.Packet(kTagVersioned6, Versioned(7)).Packet(kTagVersioned7, Versioned(0)).Packet(kTagFilter, {})
                          .Packet(kTagTable, Bytes(40)).TickStamped(2000, 0).Data(1, 0); }); }},
        ValidCase{"LargestPackets", [] { return Middle([](RecordingBuilder& b) { b.Data(0, 8190).Packet(kTagTable, Bytes(16380)); }); }},
        ValidCase{"ShortestStartPacket", [] {
                    RecordingBuilder b = Begin();
                    Bytes start = StartLinkedTo(0);
                    // One byte shorter than the recorded start packet.
                    start.pop_back();
                    // The size field must match the shortened bytes. 23 is the length the
                    // ShortStart row says a start packet needs.
                    PacketView<PacketPrefixFields>(start.data()).setSize(23);
                    // The summary names the start at 640 and no summary before it, which is exact
                    // for a first segment.
                    b.Bytes(start).Data(0, 2).Bytes(SummaryLinkedTo(kStartOffset, 0));
                    return b.Build(); }},
        ValidCase{"ChannelsUpTo20", [] {
                    RecordingBuilder b;
                    // Channels 0 through 20. 20 is the last channel the channel-range row allows.
                    for (uint16_t n = 0; n < 21; ++n) b.Channel({.name = "C" + std::to_string(n), .index = static_cast<uint16_t>(0x8000 | n)});
                    b.Start(0, kNine).Data(20, 2).Data(0, 1);
                    b.Summary({.tick = 10});
                    return b.Build(); }},
        ValidCase{"TicksWrapAround", [] {
                    RecordingBuilder b = Begin();
                    // The start tick is just below the 32-bit top, so 0x100 lies after it once the
                    // ticks wrap, and no ticks-backwards remark is expected.
                    b.Start(0xFFFFFF00, kNine).TickStamped(0x100);
                    b.Summary({.tick = 0x200});
                    return b.Build(); }},
        ValidCase{"ThreeSegmentsWithRunningCounts", [] {
                    RecordingBuilder b = Started();
                    b.Summary({.tick = 2000, .epochCount = 1, .eventCount = 1});
                    // Each count never goes down from one summary to the next: epochs 1, 1, 4;
                    // events 1, 3, 3; aux 0, 1, 1.
                    b.Start(3000, kNine).Data(1, 3).Summary({.tick = 4000, .epochCount = 1, .eventCount = 3, .auxCount = 1});
                    b.Start(5000, kNine).Summary({.tick = 6000, .epochCount = 4, .eventCount = 3, .auxCount = 1});
                    return b.Build(); }}),
    [](const ::testing::TestParamInfo<ValidCase>& row) { return row.param.name; });
// clang-format on

struct NoDamageCase {
  const char* name;
  std::function<Bytes()> make;
  std::set<std::string> remarks;  // the rules of the remarks it gives
};

void PrintTo(const NoDamageCase& c, std::ostream* out) {
  *out << c.name;
}

// Taken from rule_counts rather than findings, so rules whose stored findings were capped still
// appear.
std::set<std::string> RulesOf(const CheckReport& report) {
  std::set<std::string> rules;
  for (const RuleCount& count : report.rule_counts) rules.insert(count.rule);
  return rules;
}

// Two segments whose links were all left 0, as a recorder that never writes them leaves them.
Bytes Unlinked() {
  // The first segment's start and summary both have every link left at 0.
  RecordingBuilder b = Begin();
  b.Bytes(StartLinkedTo(0)).Data(0, 2).Bytes(SummaryLinkedTo(0, 0));
  Bytes second = StartLinkedTo(0);
  // The second segment starts at a later tick, so its ticks do not run backwards.
  StartPacketView(second.data()).setTick(70000);
  b.Bytes(second).Data(1, 2).Bytes(RecordingBuilder::SummaryBytes({.tick = 80000}, 0, 0));
  return b.Build();
}

// The bytes of a summary packet that closes no segment after Valid()'s, naming no start packet.
Bytes ClosingNoSegment() {
  // Its start link is 0 and its previous-summary link is 704, where Valid()'s summary lies, so
  // only the missing start remains to report.
  return RecordingBuilder::SummaryBytes(
      {.tick = 61000, .stopTime = kNineOhOne, .epochCount = 2, .eventCount = 1}, 0, 704);
}

class NoDamageTest : public ::testing::TestWithParam<NoDamageCase> {};

// Recordings that a recorder may write: whatever their links and sizes, no damage.
TEST_P(NoDamageTest, PassesWithOnlyItsRemarks) {
  const NoDamageCase& c = GetParam();
  // Some rows build large files, so the bytes are made once.
  const Bytes bytes = c.make();
  const CheckReport report = CheckBytes(bytes);

  EXPECT_TRUE(report.Passed()) << report.first_damage->message;
  EXPECT_EQ(RulesOf(report), c.remarks);
  ExpectReaderAgrees(bytes, report);
  // Cut everywhere, a file of 3,000 segments would take minutes: byte by byte is enough there.
  if (bytes.size() > 8192) {
    // Byte-by-byte feeding alone is used for the large rows.
    EXPECT_EQ(CheckBytes(bytes, 1), report);
  } else {
    ExpectSameInAnyPieces(bytes, report);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    RecorderRecordings, NoDamageTest,
    ::testing::Values(
        // "0 when there is none": a summary packet after a summary packet names no start packet.
        NoDamageCase{"SummaryClosingNoSegmentNamesNoStart",
                     [] { Bytes b = Valid(); Bytes e = ClosingNoSegment(); b.insert(b.end(), e.begin(), e.end()); return b; },
                     {"summary-without-start"}},
        NoDamageCase{"AllLinksLeftZero", Unlinked, {"zero-link"}},
        NoDamageCase{"NoEventsOrEpochs", [] { RecordingBuilder b = Started(); b.Data(0, 4).Summary({.tick = 2000}); return b.Build(); }, {}},
        NoDamageCase{"InactiveChannelsWithData", [] {
                       RecordingBuilder b;
                       // Inactive channels still accept data without a remark.
                       b.Channel({.name = "EEG", .index = 0x8000, .active = 0});
                       b.Channel({.name = "ECG", .index = 0x8001, .active = 0});
                       b.Start(0, kNine).Data(0, 4).Data(1, 4).Summary({.tick = 10});
                       return b.Build(); }, {}},
        NoDamageCase{"ThreeThousandSegments", [] {
                       RecordingBuilder b = Begin();
                       // Start ticks step by 100, with each summary 50 ticks later. epochCount
                       // rises with n, so no counts-decrease remark. Data alternates between
                       // channels 0 and 1.
                       for (uint32_t n = 0; n < 3000; ++n) b.Start(n * 100, kNine).Data(n % 2, 2).Summary({.tick = n * 100 + 50, .epochCount = n});
                       return b.Build(); }, {}},
        NoDamageCase{"Release0", [] { return WithMiddle([](RecordingBuilder& b) { b.TickStamped(2000).Data(1, 4); }, 0); }, {}},
        NoDamageCase{"PacketsOf4And16384Bytes", [] { return Middle([](RecordingBuilder& b) {
                       // The size bounds: a data packet without samples is 4 bytes, and 8190
                       // samples or a 16380-byte TABLE are 16384 bytes.
                       b.Data(0, 0).Packet(kTagFilter, {}).Data(1, 8190).Packet(kTagTable, Bytes(16380)); }); }, {}},
        NoDamageCase{"TicksThatWrap", [] { RecordingBuilder b = Begin(); b.Start(0xFFFFFFF0, kNine).TickStamped(0x10).Summary({.tick = 0x20}); return b.Build(); }, {}}),
    [](const ::testing::TestParamInfo<NoDamageCase>& row) { return row.param.name; });
// clang-format on

// A merge holds its own output to every link: what a recorder may leave 0 is damage there.
TEST(RecordingCheckerTest, ExactLinksCallEveryWrongLinkDamage) {
  // Under kExact, Unlinked's first summary, whose start link is 0 instead of 640, is the first
  // damage.
  EXPECT_EQ(CheckBytes(Unlinked(), 0, LinkRule::kExact).first_damage->rule, "summary-start-link");
  Bytes closing_none = Valid();
  const Bytes summary = ClosingNoSegment();
  closing_none.insert(closing_none.end(), summary.begin(), summary.end());
  // The summary appended at 768 names start 0, while the latest start is at 640.
  const CheckReport report = CheckBytes(closing_none, 0, LinkRule::kExact);
  ASSERT_TRUE(report.damaged);
  EXPECT_EQ(report.first_damage->message,
            "summary packet at offset 768: startPacketOffset is 0, but the most recent start "
            "packet before it is at offset 640");
  // A link to the wrong place stays damage when links are judged leniently.
  RecordingBuilder wrong = Started();
  wrong.Bytes(SummaryLinkedTo(600, 0));
  // The default link rule is used here, and a nonzero link to the wrong start is still damage.
  EXPECT_EQ(CheckBytes(wrong.Build()).first_damage->rule, "summary-start-link");
}

// Past 4 GiB a recorder cannot write the links in 32 bits: remarks, and the file is valid. The
// bytes are generated as they are read.
TEST(CheckRecordingFileTest, LinksPast4GiBAreRemarks) {
  RecordingBuilder head = Started();
  const Bytes block = [] {
    RecordingBuilder data;
    for (int n = 0; n < 64; ++n) data.Data(0, 8190);  // 64 packets of 16384 bytes: 1 MiB
    const Bytes all = data.Build();
    // Build also writes headers, so only the last MiB, the 64 packets themselves, is kept as the
    // repeated block.
    return Bytes(all.end() - (1 << 20), all.end());
  }();
  // 664 plus 4097 MiB passes 4 GiB, so the first summary lies where 32 bits cannot reach.
  constexpr uint64_t kBlocks = 4097;
  // 664 + 4097 * 1048576 = 4296016536.
  const uint64_t summary = kMiddleOffset + kBlocks * block.size();
  Bytes tail = SummaryLinkedTo(kStartOffset, 0);
  // The cast keeps the low 32 bits: 4296016536 - 4294967296 = 1049240, which is what a recorder
  // would write.
  Bytes second_start = StartLinkedTo(static_cast<uint32_t>(summary));
  StartPacketView(second_start.data()).setTick(70000);
  // The second start follows the 64-byte first summary, so both of the second summary's links are
  // truncated as well.
  Bytes second_summary = SummaryLinkedTo(static_cast<uint32_t>(summary + KorSummary::kSize),
                                         static_cast<uint32_t>(summary));
  SummaryPacketView(second_summary.data()).setTick(80000);
  tail.insert(tail.end(), second_start.begin(), second_start.end());
  tail.insert(tail.end(), second_summary.begin(), second_summary.end());
  // The head, 4097 copies of the block and the tail, produced as they are read.
  const test_support::SyntheticRecording big{{{head.Build()}, {block, kBlocks}, {tail}}};
  test_support::FakeFileSystem files;
  big.AddTo(files, "/big.tsd");

  const CheckReport report = CheckRecordingFile("/big.tsd", files);
  EXPECT_TRUE(report.Passed()) << report.first_damage->message;
  // The three truncated links: the second start's previous summary, and the second summary's start
  // and previous summary. The first segment's links, 640 and 0, are exact.
  EXPECT_EQ(report.rule_counts,
            (std::vector<RuleCount>{{"link-beyond-4gib", Severity::kRemark, 3}}));
  // The first remark is the second start's, at summary + 64.
  EXPECT_EQ(report.findings.front().message,
            "start packet at offset " + std::to_string(summary + 64) +
                ": previousSummaryOffset is " + std::to_string(summary - (uint64_t{1} << 32)) +
                ", but the most recent summary packet before it is at offset " +
                std::to_string(summary) + ", which 32 bits cannot hold");
}

TEST(RecordingCheckerTest, KeepsTheFirstFindingsOfARuleAndCountsTheRest) {
  RecordingBuilder builder = Started();
  // 25 data packets of odd size, a remark each, starting at 664.
  for (int i = 0; i < 25; ++i) builder.Packet(0x8000, {1, 2, 3});
  // The segment before the loop, plus one per iteration, each closed by the next Summary or by
  // End: kStoredSegments + 6 segments.
  for (size_t i = 0; i < CheckReport::kStoredSegments + 5; ++i) {
    builder.Summary({.tick = 1000}).Start(1000, kNine);
  }
  const CheckReport report = CheckBytes(End(builder));

  EXPECT_TRUE(report.Passed());
  size_t odd = 0;
  for (const CheckFinding& finding : report.findings) odd += finding.rule == "drop-data-odd-size";
  // Only kStoredPerRule findings of the rule are kept, while rule_counts below still counts all
  // 25.
  EXPECT_EQ(odd, FindingLog::kStoredPerRule);
  EXPECT_EQ(report.findings.front().offset, kMiddleOffset);
  EXPECT_EQ(report.rule_counts,
            (std::vector<RuleCount>{{"drop-data-odd-size", Severity::kRemark, 25}}));
  EXPECT_EQ(report.Count(Severity::kRemark), 25u);
  // Segment details are kept for the first kStoredSegments segments; segment_count counts them
  // all.
  EXPECT_EQ(report.segments.size(), CheckReport::kStoredSegments);
  EXPECT_EQ(report.segment_count, CheckReport::kStoredSegments + 6);
}

TEST(RecordingCheckerTest, DescribesSegmentsAndPackets) {
  RecordingBuilder builder = Begin();
  // The 8-byte versioned packet before the start moves it from 640 to 648.
  builder.Packet(kTagVersioned6, Versioned(1)).Start(1000, kNine).TickStamped(1500).Data(0, 4);
  builder.Summary(
      {.tick = 61000, .stopTime = kNineOhOne, .epochCount = 2, .eventCount = 1, .auxCount = 3});
  // End then adds the second summary with tick 61000, so the second segment's stop tick lies below
  // its start tick of 70000.
  builder.Start(70000, kNineOhOne).Data(1, 4).Packet(kTagNine, {});
  const CheckReport report = CheckBytes(End(builder));

  ASSERT_EQ(report.segment_count, 2u);
  const CheckSegment& first = report.segments[0];
  EXPECT_TRUE(first.has_start && first.has_summary);
  EXPECT_EQ(first.start_offset, 648u);
  EXPECT_EQ(first.start_tick, 1000u);
  EXPECT_EQ(first.start_time, kNine);
  EXPECT_EQ(first.stop_tick, 61000u);
  EXPECT_EQ(first.stop_time, kNineOhOne);
  EXPECT_EQ(std::vector<uint32_t>({first.epochs, first.events, first.aux}),
            std::vector<uint32_t>({2, 1, 3}));
  EXPECT_EQ(report.segments[1].start_tick, 70000u);
  EXPECT_EQ(report.segments[1].stop_tick, 61000u);

  // Data: Data(0,4), Data(1,4) and End's Data(0,18). Both channel headers count as packets.
  PacketCounts expected{};
  expected[static_cast<size_t>(PacketKind::kData)] = 3;
  expected[static_cast<size_t>(PacketKind::kChannelHeader)] = 2;
  expected[static_cast<size_t>(PacketKind::kVersioned)] = 1;
  expected[static_cast<size_t>(PacketKind::kStart)] = 2;
  expected[static_cast<size_t>(PacketKind::kSummary)] = 2;
  expected[static_cast<size_t>(PacketKind::kTickStamped)] = 1;
  expected[static_cast<size_t>(PacketKind::kTagNine)] = 1;
  EXPECT_EQ(report.packets, expected);
}

TEST(RecordingCheckerTest, DamagedSaysSoWhileTheBytesArrive) {
  // A packet of size 2 at 664, below the 4-byte minimum.
  const Bytes bytes = WithMiddle([](RecordingBuilder& b) { b.PacketWithSize(0x8000, 2, {}); });
  RecordingChecker checker;
  checker.Feed(bytes.data(), kMiddleOffset);
  // The prefix has not arrived, so no damage is known yet.
  EXPECT_FALSE(checker.Damaged());
  checker.Feed(bytes.data() + kMiddleOffset, 4);
  // The 4-byte prefix alone is enough to call it damaged.
  EXPECT_TRUE(checker.Damaged());
  checker.Feed(bytes.data() + kMiddleOffset + 4, bytes.size() - kMiddleOffset - 4);
  const CheckReport& report = checker.Finish();
  EXPECT_TRUE(report.damaged);
  // Finish again, or more bytes after it, change nothing.
  const CheckReport copy = report;
  // These bytes come after Finish and are ignored; the report is compared with a copy taken before
  // them.
  checker.Feed(bytes.data(), 10);
  EXPECT_EQ(checker.Finish(), copy);
}

TEST(CheckRecordingFileTest, ReadsTheFileThroughAnyBuffer) {
  const Bytes bytes = WithMiddle([](RecordingBuilder& b) { b.Data(5, 3).Data(0, 8000); });
  test_support::FakeFileSystem files;
  files.AddFile("/in.tsd", bytes);
  // A buffer of 1 byte, an odd 63 bytes that splits packets across reads, 4096 bytes, and the
  // default; each must give the same report as CheckBytes.
  for (const size_t buffer : {size_t{1}, size_t{63}, size_t{4096}, kCheckBufferSize}) {
    EXPECT_EQ(CheckRecordingFile("/in.tsd", files, buffer), CheckBytes(bytes)) << buffer;
  }
  // Every file opened for checking is closed again.
  EXPECT_EQ(files.OpenFiles(), 0);
}

// After damage that ends the readable stream only the summary at the end is read: a sparse file
// of 5 GiB is not read through. The report is the one that reading every byte gives.
TEST(CheckRecordingFileTest, StopsReadingWhereTheStreamBreaks) {
  RecordingBuilder head = Started();
  // The size-2 packet at 664 breaks the stream, so nothing after it can be framed.
  head.PacketWithSize(0x8000, 2, {});
  const Bytes zeros(1 << 20, 0);
  const Bytes summary = SummaryLinkedTo(kStartOffset, 0);
  for (const bool ends_with_summary : {true, false}) {
    SCOPED_TRACE(ends_with_summary);
    // Either a real summary at the end or 64 zero bytes, which the summary-at-end rule reports.
    const Bytes end = ends_with_summary ? summary : Bytes(KorSummary::kSize, 0);
    // 3 MiB of zeros, or 5120 MiB (5 GiB).
    for (const uint64_t mib : {uint64_t{3}, uint64_t{5} << 10}) {
      const test_support::SyntheticRecording recording{{{head.Build()}, {zeros, mib}, {end}}};
      test_support::FakeFileSystem files;
      recording.AddTo(files, "/sparse.tsd");
      const CheckReport report = CheckRecordingFile("/sparse.tsd", files);
      EXPECT_EQ(report.file_size, recording.Length());
      EXPECT_EQ(report.first_damage->rule, "packet-size");
      EXPECT_EQ(RulesOf(report).count("summary-at-end"), ends_with_summary ? 0u : 1u);
      // Fewer bytes than two buffers: the part up to the break and the end.
      EXPECT_LT(files.BytesRead(), uint64_t{2} * kCheckBufferSize);
      // Only the small file is read whole into memory to compare with the full-read report.
      if (mib == 3) {
        Bytes whole(recording.Length());
        recording.CopyAt(0, whole.data(), whole.size());
        EXPECT_EQ(report, CheckBytes(whole));
      }
    }
  }
}

TEST(CheckRecordingFileTest, AFileThatCannotBeReadGivesThePlatformText) {
  test_support::FakeFileSystem files;
  files.AddFile("/in.tsd", Valid());
  // Only the second read fails, with EIO, so opening the file and the first read succeed.
  files.Fail({.operations = {test_support::Operation::kRead}, .nth = 2, .error = EIO});
  std::string expected_error;
  // The expected text is what the file system itself gives for a missing file.
  try {
    files.OpenInput("/missing.tsd");
  } catch (const platform::FileError& error) {
    expected_error = error.Text();
  }

  const CheckReport missing = CheckRecordingFile("/missing.tsd", files);
  EXPECT_FALSE(missing.readable);
  EXPECT_EQ(missing.read_error, expected_error);
  EXPECT_FALSE(missing.Passed());

  // A buffer of 100 bytes makes the 768-byte file take several reads, so the second read hits the
  // failure.
  const CheckReport failed = CheckRecordingFile("/in.tsd", files, 100);
  EXPECT_FALSE(failed.readable);
  EXPECT_NE(failed.read_error.find("/in.tsd"), std::string::npos) << failed.read_error;
  // A read failure partway through gives no findings, not those of the bytes read so far.
  EXPECT_TRUE(failed.findings.empty());
  // The file is closed even after the failed read.
  EXPECT_EQ(files.OpenFiles(), 0);
}

}  // namespace
