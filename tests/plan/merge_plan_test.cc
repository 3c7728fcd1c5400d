// What a plan says a merge would do: order, gaps, tick shifts, warnings per file, channels with
// reasons, size and result, counts, and the checks that should stop a person before a wrong
// merge. Each case is a few recordings built in memory.

#include "plan/merge_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "merge/merge_engine.h"
#include "merge/merge_messages.h"
#include "samples/recording_builder.h"
#include "support/fake_file_system.h"
#include "support/packets.h"
#include "support/scoped_time_zone.h"
#include "support/synthetic_recording.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

KorTimeStamp At(int hour, int minute, int second = 0, int day = 20) {
  return MakeTimeStamp(2012, 6, day, hour, minute, second);
}

// One segment from `start` to `stop`, its ticks counting from `tick`, with channels and data.
struct Part {
  std::string subject = "SUBJ";
  KorTimeStamp start = At(9, 0);
  KorTimeStamp stop = At(9, 30);
  uint32_t tick = 0;
  std::vector<RecordingBuilder::ChannelFields> channels = {{.name = "EEG", .index = 0x8000}};
  uint32_t release = 5;
  uint32_t events = 1, epochs = 2;
};

std::vector<uint8_t> Build(const Part& part) {
  RecordingBuilder builder;
  builder.Release(part.release).StartTime(part.start).Subject(part.subject);
  for (const auto& channel : part.channels) builder.Channel(channel);
  builder.Start(part.tick, part.start);
  for (const auto& channel : part.channels) builder.Data(channel.index & 0x7FFF, 4);
  const uint32_t length_ms = static_cast<uint32_t>(((part.stop.hour - part.start.hour) * 3600 +
                                                    (part.stop.minute - part.start.minute) * 60 +
                                                    (part.stop.second - part.start.second)) *
                                                   1000);
  builder.Summary({.tick = part.tick + length_ms,
                   .stopTime = part.stop,
                   .epochCount = part.epochs,
                   .eventCount = part.events});
  return builder.Build();
}

class MergePlanTest : public ::testing::Test {
 protected:
  // Plans the merge of the parts, named /p1.tsd, /p2.tsd, ... and given in that order.
  MergePlan Plan(const std::vector<Part>& parts,
                 const std::function<void(MergeRequest&)>& adjust = {}) {
    MergeRequest request;
    for (size_t i = 0; i < parts.size(); ++i) {
      request.files.push_back("/p" + std::to_string(i + 1) + ".tsd");
      files_.AddFile(request.files.back(), Build(parts[i]));
    }
    request.output = "/out.tsd";
    if (adjust) adjust(request);
    MergeSetup setup = SetUpMerge(request, files_);
    EXPECT_TRUE(setup.Ready()) << setup.error;
    return PlanMerge(setup, request, files_);
  }
  static std::vector<std::string> Kinds(const MergePlan& plan) {
    std::vector<std::string> kinds;
    for (const PlanCheck& check : plan.checks) kinds.push_back(check.kind);
    return kinds;
  }

  test_support::ScopedTimeZone utc_{"UTC"};
  test_support::FakeFileSystem files_;
};

TEST_F(MergePlanTest, AgreesWithTheMergeItPlans) {
  const std::vector<Part> parts = {
      {.start = At(10, 0), .stop = At(10, 30), .tick = 500000, .events = 4, .epochs = 5},
      {.start = At(9, 0), .stop = At(9, 30), .tick = 7000, .events = 1, .epochs = 2},
  };
  const MergePlan plan = Plan(parts);

  // Ordered by start time: p2 first; p1 half an hour later, its ticks moved onto the calendar.
  ASSERT_EQ(plan.files.size(), 2u);
  EXPECT_EQ(plan.files[0].path, "/p2.tsd");
  EXPECT_EQ(plan.files[1].path, "/p1.tsd");
  EXPECT_FALSE(plan.files[0].gap_seconds.has_value());
  EXPECT_EQ(plan.files[1].gap_seconds, 1800);
  EXPECT_THAT(plan.files[0].tick_shifts, ElementsAre(0u));
  // p2 stops at tick 7000 + 1800000; p1 starts 1800 s later, at tick 500000 on its own clock.
  EXPECT_THAT(plan.files[1].tick_shifts, ElementsAre(7000u + 1800000u + 1800000u - 500000u));
  EXPECT_THAT(plan.files[1].warnings, ElementsAre(kShiftingTicks));
  EXPECT_EQ(plan.files[1].segments, 1u);
  EXPECT_TRUE(plan.would_succeed);
  EXPECT_THAT(plan.checks, IsEmpty());
  EXPECT_EQ(plan.final_counts, (SegmentCounts{.epochs = 7, .events = 5, .aux = 0}));
  EXPECT_EQ(plan.total_counts.events, 5u);

  // The merge itself: the same size, and nothing written by the plan.
  EXPECT_FALSE(files_.Holds("/out.tsd"));
  MergeRequest merge;
  merge.files = {"/p1.tsd", "/p2.tsd"};
  merge.output = "/out.tsd";
  MergeSetup setup = SetUpMerge(merge, files_);
  ASSERT_TRUE(MergeRecordings("/out.tsd", setup.files, setup.selection,
                              MergeOptions{.file_system = &files_}));
  EXPECT_EQ(files_.Size("/out.tsd"), plan.output_size);
}

// Every packet the merge drops is counted for its file, with a line in the log or without.
TEST_F(MergePlanTest, CountsEveryPacketTheMergeDropsPerFile) {
  RecordingBuilder first;
  first.Release(5).StartTime(At(9, 0));
  first.Channel({.name = "EEG", .index = 0x8000})
      .Channel({.name = "OFF", .index = 0x8001, .active = 0});
  first.Start(0, At(9, 0)).Data(0, 4).Data(1, 6);             // OFF is not merged: 16 bytes
  first.Packet(kTagNine, {1, 2, 3, 4}).Packet(kTagNine, {});  // 8 + 4 bytes
  first.Data(25, 2);                                          // a channel beyond the last: 8 bytes
  first.Packet(kTagVersioned6, {1, 0});  // the first file's versioned structures are kept
  first.Summary({.tick = 1000, .stopTime = At(9, 30)});
  RecordingBuilder later;
  later.Release(5).StartTime(At(10, 0));
  later.Channel({.name = "EEG", .index = 0x8000})
      .Channel({.name = "OFF", .index = 0x8001, .active = 0});
  later.Start(5000, At(10, 0)).Data(0, 4);
  const KorChannelHeader stray = RecordingBuilder::ChannelHeader({.name = "EEG", .index = 0x8000});
  later.Bytes({stray.bytes.begin(), stray.bytes.end()});  // inside the stream: 64 bytes
  later.Packet(kTagVersioned6, {1, 0});                   // of a later file: 6 bytes
  later.Packet(99, {0, 0, 0, 0});                         // unknown, with its line: 8 bytes
  later.Summary({.tick = 9000, .stopTime = At(10, 30)});
  files_.AddFile("/a.tsd", first.Build());
  files_.AddFile("/b.tsd", later.Build());
  MergeRequest request;
  request.files = {"/b.tsd", "/a.tsd"};
  request.output = "/out.tsd";
  MergeSetup setup = SetUpMerge(request, files_);
  ASSERT_TRUE(setup.Ready()) << setup.error;

  const MergePlan plan = PlanMerge(setup, request, files_);

  ASSERT_TRUE(plan.would_succeed) << plan.error;
  auto counts = [](const PlannedFile& file) {
    std::vector<std::string> texts;
    for (const PlannedDrop& drop : file.dropped) {
      texts.push_back(std::string(DropRuleOf(drop.kind).id) + " " + std::to_string(drop.packets) +
                      " " + std::to_string(drop.bytes));
    }
    return texts;
  };
  // The first file's OFF header is dropped with its channel; the later file's leading headers
  // give way to the first file's, and nothing is lost with them.
  EXPECT_THAT(counts(plan.files[0]),
              ElementsAre("channel-not-merged 2 80", "tag-9 2 12", "data-channel-range 1 8"));
  EXPECT_THAT(counts(plan.files[1]),
              ElementsAre("channel-header 1 64", "versioned-later-file 1 6", "unknown-tag 1 8"));
  EXPECT_THAT(plan.files[1].warnings, testing::Contains(kSkippingUnknownTag));
}

// An input that the checker calls damaged: a check says so, and a strict merge would fail.
TEST_F(MergePlanTest, ReportsDamagedInputsAndWhatStrictMakesOfThem) {
  std::vector<uint8_t> damaged = Build({.start = At(10, 0), .stop = At(10, 30)});
  damaged[512 + 64] ^= 0x40;  // the start packet's tag: its summary links to nothing
  files_.AddFile("/a.tsd", Build({}));
  files_.AddFile("/b.tsd", damaged);
  MergeRequest request;
  request.files = {"/a.tsd", "/b.tsd"};
  request.output = "/out.tsd";
  MergeSetup setup = SetUpMerge(request, files_);
  ASSERT_TRUE(setup.Ready()) << setup.error;

  const MergePlan plan = PlanMerge(setup, request, files_);
  EXPECT_TRUE(plan.would_succeed) << plan.error;
  ASSERT_THAT(Kinds(plan), ElementsAre(check_kind::kDamagedInput));
  EXPECT_THAT(plan.checks[0].files, ElementsAre("/b.tsd"));
  EXPECT_THAT(plan.checks[0].message, testing::StartsWith("/b.tsd is damaged: summary packet"));

  request.strict = true;
  const MergePlan strict = PlanMerge(setup, request, files_);
  EXPECT_FALSE(strict.would_succeed);
  EXPECT_THAT(strict.error, testing::StartsWith("/b.tsd: damaged: summary packet"));
}

TEST_F(MergePlanTest, ChecksThatShouldStopAWrongMerge) {
  using Fields = RecordingBuilder::ChannelFields;
  struct Case {
    const char* name;
    std::vector<Part> parts;
    std::vector<std::string> kinds;
    bool keep_order = false;
  } cases[] = {
      {"one after the other", {{}, {.start = At(9, 30), .stop = At(10, 0)}}, {}},
      {"touching is no overlap", {{}, {.start = At(9, 30), .stop = At(9, 45)}}, {}},
      {"a second of overlap", {{}, {.start = At(9, 29, 59), .stop = At(10, 0)}}, {"overlap"}},
      {"the same start", {{}, {.start = At(9, 0), .stop = At(9, 10)}}, {"overlap", "same-start"}},
      {"two subjects",
       {{.subject = "alice"}, {.subject = "bob", .start = At(10, 0), .stop = At(10, 30)}},
       {"mixed-subjects"}},
      {"the same recording twice", {{}, {}}, {"overlap", "same-start", "duplicate"}},
      {"no channel in common",
       {{}, {.start = At(10, 0), .stop = At(10, 30), .channels = {Fields{.name = "EMG"}}}},
       {"all-channels-dropped"}},
      {"newer recorder release",
       {{}, {.start = At(10, 0), .stop = At(10, 30), .release = 0x00010A00}},
       {"newer-release"}},
      {"exactly two days apart", {{}, {.start = At(9, 30, 0, 22), .stop = At(10, 0, 0, 22)}}, {}},
      {"two days and a second",
       {{}, {.start = At(9, 30, 1, 22), .stop = At(10, 0, 0, 22)}},
       {"long-gap"}},
      {"kept out of order",
       {{.start = At(10, 0), .stop = At(10, 30)}, {}},
       {"overlap", "not-in-time-order"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MergePlan plan = Plan(c.parts, [&](MergeRequest& r) { r.keep_order = c.keep_order; });
    EXPECT_EQ(Kinds(plan), c.kinds);
    for (const PlanCheck& check : plan.checks) EXPECT_FALSE(check.message.empty());
  }
}

TEST_F(MergePlanTest, ChannelsWithTheirReasonsAndAsChosen) {
  using Fields = RecordingBuilder::ChannelFields;
  const std::vector<Part> parts = {
      {.channels = {Fields{.name = "EEG", .index = 0x8000},
                    Fields{.name = "EMG", .sampleInterval = 4, .index = 0x8001}}},
      {.start = At(10, 0),
       .stop = At(10, 30),
       .channels = {Fields{.name = "EEG", .index = 0x8000},
                    Fields{.name = "EMG", .sampleInterval = 2, .index = 0x8001},
                    Fields{.name = "ECG", .index = 0x8002}}},
  };
  const MergePlan derived = Plan(parts);
  ASSERT_EQ(derived.channels.size(), 3u);
  EXPECT_EQ(derived.channels[0].name, "ECG");
  EXPECT_EQ(derived.channels[0].reason, "only in /p2.tsd, not in the earliest recording");
  EXPECT_TRUE(derived.channels[1].merged);
  EXPECT_EQ(derived.channels[2].reason,
            "sample interval 2 ms in /p2.tsd, 4 ms in the earliest recording");

  const MergePlan chosen =
      Plan(parts, [](MergeRequest& r) { r.channels = std::vector<std::string>{"EMG"}; });
  ASSERT_EQ(chosen.channels.size(), 3u);
  EXPECT_EQ(chosen.channels[0].reason, "not in the --channels list");
  EXPECT_EQ(chosen.channels[1].reason, "not in the --channels list");
  EXPECT_TRUE(chosen.channels[2].merged);
}

// With --raw nothing is loaded for the merge: a file that does not end as a recording is found
// by the engine, and the plan says the merge would fail with its error.
TEST_F(MergePlanTest, RawPlanPredictsTheEnginesFailure) {
  const MergePlan plan = Plan({{}, {.start = At(10, 0), .stop = At(10, 30)}}, [&](MergeRequest& r) {
    r.raw = true;
    r.channels = std::vector<std::string>{"EEG"};
    files_.Resize("/p2.tsd", files_.Size("/p2.tsd") - KorSummary::kSize);
  });
  EXPECT_FALSE(plan.would_succeed);
  EXPECT_EQ(plan.error, std::string("/p2.tsd: ") + kNoSummaryAtEnd);
  EXPECT_FALSE(plan.files[1].loaded);
  // The failed run's output, trailer and all, counted as the merge would write it.
  EXPECT_GT(plan.output_size, files_.Size("/p1.tsd"));
}

// A recording of 4 GiB of data: its segment after the first summary cannot link back to it.
TEST_F(MergePlanTest, PlanPredictsThe4GiBFailureWithoutWritingIt) {
  constexpr uint64_t k4GiB = uint64_t{1} << 32;
  constexpr uint16_t kData = 16384;
  RecordingBuilder head;
  head.Subject("SUBJ").Channel({.name = "EEG", .index = 0x8000}).Start(0, At(9, 0));
  std::vector<uint8_t> packet = test_support::EmptyPacket(0x8000, kData);
  const uint64_t repeat = k4GiB / kData + 1;
  std::vector<uint8_t> tail = RecordingBuilder::SummaryBytes({.stopTime = At(9, 30)}, 576, 0);
  RecordingBuilder later;
  later.Start(0, At(9, 31)).Summary({.stopTime = At(9, 40)});
  const std::vector<uint8_t> later_bytes = later.Build();
  tail.insert(tail.end(), later_bytes.begin() + KorFileHeader::kSize, later_bytes.end());
  test_support::SyntheticRecording big{{{head.Build()}, {packet, repeat}, {tail}}};
  big.AddTo(files_, "/big.tsd");
  files_.AddFile("/next.tsd", Build({.start = At(9, 50), .stop = At(10, 0)}));
  MergeRequest request;
  request.files = {"/big.tsd", "/next.tsd"};
  request.output = "/out.tsd";
  MergeSetup setup = SetUpMerge(request, files_);
  ASSERT_TRUE(setup.Ready()) << setup.error;

  const MergePlan plan = PlanMerge(setup, request, files_);

  EXPECT_FALSE(plan.would_succeed);
  const std::string error = std::string("/big.tsd: ") + kOffsetsBeyond4GiB;
  EXPECT_EQ(plan.error, error);
  const uint64_t summary_end = 600 + repeat * kData + KorSummary::kSize;
  EXPECT_EQ(plan.output_size, summary_end + FailedMergeTrailer(error).size());
  EXPECT_FALSE(files_.Holds("/out.tsd"));
}

TEST_F(MergePlanTest, RecordingsOfSeveralSubjectsAreRefusedUnlessAllowed) {
  const std::vector<Part> parts = {{.subject = "alice"},
                                   {.subject = "bob", .start = At(10, 0), .stop = At(10, 30)}};
  const MergePlan refused = Plan(parts);
  EXPECT_TRUE(refused.refused);
  EXPECT_FALSE(refused.would_succeed);
  EXPECT_EQ(refused.error,
            "recordings of 2 subjects: \"alice\" (/p1.tsd), \"bob\" (/p2.tsd); "
            "--allow-mixed-subjects merges them all the same");
  EXPECT_EQ(refused.output_size, 0u);

  const MergePlan allowed = Plan(parts, [](MergeRequest& r) { r.allow_mixed_subjects = true; });
  EXPECT_FALSE(allowed.refused);
  EXPECT_TRUE(allowed.would_succeed) << allowed.error;
  EXPECT_TRUE(allowed.Has("mixed-subjects"));
}

TEST_F(MergePlanTest, ExistingOutputMakesThePlanFail) {
  files_.AddFile("/out.tsd", {1, 2, 3});
  const MergePlan plan = Plan({{}, {.start = At(10, 0), .stop = At(10, 30)}});
  EXPECT_FALSE(plan.would_succeed);
  EXPECT_EQ(plan.error, std::string("/out.tsd: ") + kAborted + "output file already exists");
  EXPECT_EQ(files_.Contents("/out.tsd"), (std::vector<uint8_t>{1, 2, 3}));
}

// A folder without room for the merged recording: the merge would fail with a full disk, so the
// plan says it would, with a check of its own; with room, nothing is said.
TEST_F(MergePlanTest, TooLittleRoomForTheOutputIsACheckAndAFailure) {
  const std::vector<Part> parts = {{}, {.start = At(10, 0), .stop = At(10, 30)}};
  files_.SetFreeBytes(100);
  const MergePlan plan = Plan(parts);
  EXPECT_FALSE(plan.would_succeed);
  EXPECT_THAT(Kinds(plan), ElementsAre(check_kind::kTooLittleSpace));
  const std::string message = "output folder / has 100 bytes free; the merged recording needs " +
                              std::to_string(plan.output_size);
  EXPECT_EQ(plan.checks[0].message, message);
  EXPECT_EQ(plan.error, "/out.tsd: " + message);
  EXPECT_EQ(plan.error_file, "/out.tsd");

  files_.SetFreeBytes(plan.output_size);
  EXPECT_TRUE(Plan(parts).would_succeed);
}

// The file the merge would fail on, for a window to mark: the input, with the error's own words.
TEST_F(MergePlanTest, TheFileTheMergeWouldFailOnIsNamed) {
  Part damaged{.start = At(10, 0), .stop = At(10, 30)};
  std::vector<uint8_t> bytes = Build(damaged);
  // A packet size of 0 where the data packet starts: the merge cannot go on past it.
  const size_t data = bytes.size() - KorSummary::kSize - 12;
  bytes[data + 2] = 0;
  bytes[data + 3] = 0;
  MergeRequest request;
  request.files = {"/p1.tsd", "/p2.tsd"};
  request.output = "/out.tsd";
  files_.AddFile("/p1.tsd", Build({}));
  files_.AddFile("/p2.tsd", bytes);
  MergeSetup setup = SetUpMerge(request, files_);
  ASSERT_TRUE(setup.Ready()) << setup.error;
  const MergePlan plan = PlanMerge(setup, request, files_);
  EXPECT_FALSE(plan.would_succeed);
  EXPECT_EQ(plan.error_file, "/p2.tsd");
  EXPECT_EQ(plan.error_reason, "invalid packet size: 0 bytes");
  EXPECT_EQ(plan.error, "/p2.tsd: invalid packet size: 0 bytes");
}

}  // namespace

namespace {

// Two parts on 2012-10-28, when central Europe set its clocks back from 03:00 to 02:00: the
// first stops at 01:59, the second starts at 03:01.
std::vector<Part> AcrossTheAutumnChange() {
  Part early{.start = MakeTimeStamp(2012, 10, 28, 1, 0, 0),
             .stop = MakeTimeStamp(2012, 10, 28, 1, 59, 0)};
  Part late{.start = MakeTimeStamp(2012, 10, 28, 3, 1, 0),
            .stop = MakeTimeStamp(2012, 10, 28, 3, 30, 0),
            .tick = 3'600'000};
  return {early, late};
}

TEST_F(MergePlanTest, AClockChangeBetweenRecordingsIsNamedWithItsZone) {
  struct Case {
    const char* zone;
    const char* named;
    bool clock_change;
    int64_t gap_seconds;
  };
  const Case cases[] = {
      {"Europe/Berlin", "Europe/Berlin", true, 7320},
      {"UTC", "UTC", false, 3720},
      {"", "UTC", false, 3720},
      {"Nowhere/Land", "Nowhere/Land (not a known time zone: taken as UTC)", false, 3720},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    test_support::ScopedTimeZone zone(c.zone);
    // Windows knows its own zones only: a name it does not know cannot be set.
    if (!zone.Known()) continue;

    const MergePlan plan = Plan(AcrossTheAutumnChange());

    EXPECT_EQ(plan.time_zone, test_support::ScopedTimeZone::ShownName(c.named));
    ASSERT_TRUE(plan.files[1].gap_seconds.has_value());
    EXPECT_EQ(*plan.files[1].gap_seconds, c.gap_seconds);
    EXPECT_EQ(plan.Has(check_kind::kClockChange), c.clock_change);
    if (!c.clock_change) continue;
    EXPECT_EQ(plan.checks.back().files, (std::vector<std::string>{"/p1.tsd", "/p2.tsd"}));
    EXPECT_EQ(plan.checks.back().message,
              "the clocks of " + plan.time_zone +
                  " change between /p1.tsd (UTC+02:00) and /p2.tsd (UTC+01:00): the gap between "
                  "them, and so the merge, depends on the time zone their local times are taken "
                  "in; " +
                  platform::TimeZoneChoice());
  }
}

}  // namespace
