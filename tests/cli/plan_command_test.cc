// kormerge-cli plan agrees with the merge that follows it: the same output size, the same result,
// the same warnings per file, and the same channels in the merged file. Checked on the sample
// recordings and on sessions generated at random (orders, gaps, overlaps, segments, channels
// that disagree, clocks that restart).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "cli/programs.h"
#include "cli/sample_suite.h"
#include "platform/local_time.h"
#include "recording/time_stamp.h"
#include "samples/recording_builder.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// The warning lines the merge printed for each file ("<path>: <line>" on standard error).
std::map<std::string, std::vector<std::string>> WarningsByFile(
    const std::string& err, const std::vector<std::string>& files) {
  std::map<std::string, std::vector<std::string>> warnings;
  for (const std::string& line : test_support::Lines(err)) {
    for (const std::string& file : files) {
      if (line.rfind(file + ": ", 0) == 0) warnings[file].push_back(line.substr(file.size() + 2));
    }
  }
  return warnings;
}

// ...and each reason the plan drops packets for, with the count of all files, in the last line
// of a merge that succeeded.
void ExpectDropsTold(const json& plan, const test_support::ProcessResult& merged) {
  if (merged.exit_code != 0) return;
  std::map<std::string, uint64_t> dropped;
  for (const json& file : plan["files"]) {
    for (const json& drop : file["dropped"])
      dropped[drop["kind"]] += drop["packets"].get<uint64_t>();
  }
  for (const auto& [kind, packets] : dropped) {
    // std::regex: GoogleTest's own expressions on Windows know no classes.
    EXPECT_TRUE(std::regex_search(
        merged.out, std::regex("[:,] " + std::to_string(packets) + " " + kind + " packets?[,\n]")))
        << kind << " in " << merged.out;
  }
  size_t left_out = 0;
  for (const json& channel : plan["channels"]) left_out += !channel["merged"].get<bool>();
  if (left_out != 0) {
    EXPECT_THAT(merged.out, HasSubstr("; " + std::to_string(left_out) +
                                      (left_out == 1 ? " channel" : " channels") + " left out"));
  }
  if (dropped.empty() && left_out == 0) {
    EXPECT_THAT(merged.out, testing::EndsWith(" into " + plan["output"].get<std::string>() + "\n"));
  }
}

// Plans, then merges the same files, and compares; returns the plan.
json ExpectPlanAgreesWithMerge(const std::vector<std::string>& files, const std::string& output,
                               const std::vector<std::string>& options = {}) {
  std::vector<std::string> plan_arguments = {"plan", "--json", "-o", output};
  plan_arguments.insert(plan_arguments.end(), options.begin(), options.end());
  plan_arguments.insert(plan_arguments.end(), files.begin(), files.end());
  const test_support::ProcessResult planned = RunCli(plan_arguments);
  const json plan = json::parse(planned.out);
  std::vector<std::string> merge_arguments = {"merge", "-q", "-o", output};
  merge_arguments.insert(merge_arguments.end(), options.begin(), options.end());
  merge_arguments.insert(merge_arguments.end(), files.begin(), files.end());
  const test_support::ProcessResult merged = RunCli(merge_arguments);

  EXPECT_EQ(plan["wouldSucceed"].get<bool>(), merged.exit_code == 0) << merged.err;
  EXPECT_EQ(planned.exit_code, merged.exit_code) << merged.err;
  if (plan["refused"].get<bool>()) {
    EXPECT_FALSE(std::filesystem::exists(output));
    return plan;
  }
  // Nothing leaves without a word: each channel left out before the merge starts...
  for (const json& channel : plan["channels"]) {
    if (channel["merged"].get<bool>()) continue;
    EXPECT_THAT(merged.err, HasSubstr("kormerge-cli merge: WARNING: channel " +
                                      channel["name"].get<std::string>() +
                                      " is not merged: " + channel["reason"].get<std::string>() +
                                      "; its packets are dropped\n"));
  }
  ExpectDropsTold(plan, merged);
  EXPECT_EQ(plan["outputSize"].get<uint64_t>(), std::filesystem::file_size(output));
  std::vector<std::string> in_order;
  for (const json& file : plan["files"]) in_order.push_back(file["path"]);
  const auto warnings = WarningsByFile(merged.err, in_order);
  for (const json& file : plan["files"]) {
    const auto found = warnings.find(file["path"]);
    const std::vector<std::string> printed =
        found == warnings.end() ? std::vector<std::string>{} : found->second;
    EXPECT_EQ(file["warnings"].get<std::vector<std::string>>(), printed) << file["path"];
  }
  if (merged.exit_code != 0) return plan;
  std::set<std::string> planned_channels;
  for (const json& channel : plan["channels"]) {
    if (channel["merged"].get<bool>()) planned_channels.insert(channel["name"]);
  }
  std::set<std::string> written_channels;
  const json info = json::parse(RunCli({"info", "--json", output}).out);
  for (const json& channel : info[0]["channels"]) written_channels.insert(channel["name"]);
  EXPECT_EQ(planned_channels, written_channels);
  return plan;
}

class PlanCommandTest : public SampleSuite<11> {};

TEST_F(PlanCommandTest, AgreesWithTheMergeOfTheSamples) {
  ExpectPlanAgreesWithMerge({Part(3), Part(1), Part(2)}, scratch_.Path("samples.tsd"));
  ExpectPlanAgreesWithMerge({Part(3), Part(1), Part(2)}, scratch_.Path("kept.tsd"),
                            {"--keep-order"});
  ExpectPlanAgreesWithMerge({Part(1), Part(2)}, scratch_.Path("raw.tsd"),
                            {"--raw", "--channels", "EEG-C3,EMG"});
}

// A session of two to four recordings with random starts (overlaps and long gaps included),
// one to three segments, clocks that restart, and channels that come and go or change rate.
std::vector<std::string> RandomSession(std::mt19937& random, const test_support::TempDir& dir,
                                       int session) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  std::mt19937 extra(static_cast<uint32_t>(session));
  const char* names[] = {"EEG", "EMG", "ECG", "EOG"};
  std::vector<std::string> files;
  int minutes = 0;
  // Minutes from 2012-06-20 00:00 as a time stamp (the builder normalises nothing: stay in June).
  auto stamp = [](int at, int second) {
    return MakeTimeStamp(2012, 6, 20 + at / 1440, at / 60 % 24, at % 60, second);
  };
  const int count = pick(2, 4);
  for (int f = 0; f < count; ++f) {
    RecordingBuilder builder;
    // Mostly a short pause, sometimes an overlap, now and then more than two days.
    minutes += pick(1, 12) == 1 ? 3 * 1440 : pick(-40, 90);
    minutes = std::max(minutes, 0);
    const int duration = pick(1, 60);
    builder.StartTime(stamp(minutes, 0)).Subject(pick(1, 15) == 1 ? "other" : "SUBJ");
    // Structures that a merge drops, some with a line of the log and some without, from a
    // random source of their own (the sessions stay those they were).
    if (extra() % 2 == 0) builder.Release(1 + extra() % 2);
    for (uint16_t c = 0; c < 4; ++c) {
      if (pick(0, 3) == 0) continue;
      builder.Channel({.name = names[c],
                       .sampleInterval = static_cast<uint32_t>(pick(1, 2) * 4),
                       .index = static_cast<uint16_t>(0x8000 | c),
                       .active = static_cast<uint32_t>(pick(0, 5) != 0)});
    }
    uint32_t tick = static_cast<uint32_t>(pick(0, 1) ? 0 : pick(0, 1 << 30));
    const int segments = pick(1, 3);
    for (int s = 0; s < segments; ++s) {
      builder.Start(tick, stamp(minutes + duration * s / segments, 0));
      for (uint16_t c = 0; c < 4; ++c) builder.Data(c, static_cast<size_t>(pick(1, 50)));
      for (const uint16_t tag :
           {uint16_t{kTagNine}, uint16_t{kTagFilter}, uint16_t{kTagVersioned6}, uint16_t{0x0042}}) {
        if (extra() % 3 == 0) builder.Packet(tag, {1, 0, 3, 4});
      }
      builder.TickStamped(tick + 500);
      tick += static_cast<uint32_t>(pick(1000, 600000));
      builder.Summary({.tick = tick,
                       .stopTime = stamp(minutes + duration * (s + 1) / segments, pick(0, 59)),
                       .epochCount = static_cast<uint32_t>(pick(0, 9)),
                       .eventCount = static_cast<uint32_t>(pick(0, 9))});
    }
    files.push_back(dir.Path("s" + std::to_string(session) + "-" + std::to_string(f) + ".tsd"));
    builder.WriteFile(files.back());
  }
  std::shuffle(files.begin(), files.end(), random);
  return files;
}

TEST_F(PlanCommandTest, AgreesWithTheMergeOfRandomSessions) {
  std::mt19937 random(20261212);
  std::map<std::string, int> seen;  // what the sessions held, so that none of it goes untried
  for (int session = 0; session < 25; ++session) {
    SCOPED_TRACE("session " + std::to_string(session));
    const std::vector<std::string> files = RandomSession(random, scratch_, session);
    const json plan = ExpectPlanAgreesWithMerge(
        files, scratch_.Path("merged-" + std::to_string(session) + ".tsd"));
    ++seen[plan["refused"].get<bool>() ? "refused" : "started"];
    for (const json& check : plan["checks"]) ++seen[check["kind"].get<std::string>()];
    for (const json& file : plan["files"]) {
      seen["warnings"] += !file["warnings"].empty();
      for (const json& drop : file["dropped"]) ++seen[drop["kind"].get<std::string>()];
    }
  }
  for (const char* kind :
       {"refused", "started", "overlap", "all-channels-dropped", "warnings", "tag-9", "unknown-tag",
        "filter-release", "versioned-release", "versioned-later-file", "channel-not-merged",
        "data-no-channel-header"}) {
    EXPECT_GT(seen[kind], 0) << kind;
  }
}

TEST_F(PlanCommandTest, TextReportTellsOrderChannelsChecksAndResult) {
  const test_support::ProcessResult result = RunCli({"plan", Part(2), Part(1)});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("Plan: merge 2 recordings into "));
  EXPECT_LT(result.out.find(Part(1)), result.out.find(Part(2)));
  EXPECT_THAT(result.out, HasSubstr("SPARE     not merged: not active in the earliest recording"));
  EXPECT_THAT(result.out, HasSubstr("Checks: nothing to report"));
  EXPECT_THAT(result.out, HasSubstr("Result: the merge would succeed."));
  EXPECT_FALSE(std::filesystem::exists(SamplesDir() + "/subject01_part1_merged.tsd"));
}

}  // namespace

// The plan fails where the merge would, with its words, for every output it could not create.
TEST_F(PlanCommandTest, AnOutputThatCannotBeCreatedFailsThePlanAsItFailsTheMerge) {
  test_support::WriteBytes(scratch_.Path("taken.tsd"), {'x'});
  // Killed runs left a partial file under every name a merge may stage its output under.
  const std::string stale = scratch_.Path("stale.tsd");
  test_support::WriteBytes(stale + ".kormerge-partial", {'x'});
  for (int n = 2; n <= 100; ++n) {
    test_support::WriteBytes(stale + ".kormerge-partial-" + std::to_string(n), {'x'});
  }
  const struct {
    std::string output;
    std::string words;
  } cases[] = {
      {scratch_.Path("missing/out.tsd"), "Aborted: output folder does not exist"},
#ifndef _WIN32
      {"/proc/out.tsd", "Aborted: output folder cannot be written"},
#endif
      {scratch_.Path(std::string(300, 'n')), "Aborted: output file name is too long"},
      {scratch_.Path("taken.tsd"), "Aborted: output file already exists"},
      {stale, "partial files of earlier runs are in the way"},
  };
  for (const auto& [output, words] : cases) {
    SCOPED_TRACE(output);
    const test_support::ProcessResult planned =
        RunCli({"plan", "--json", "-o", output, Part(1), Part(2)});
    const test_support::ProcessResult merged =
        RunCli({"merge", "-q", "-o", output, Part(1), Part(2)});
    EXPECT_EQ(planned.exit_code, 1) << planned.err;
    EXPECT_EQ(merged.exit_code, 1) << merged.err;
    const json plan = json::parse(planned.out);
    EXPECT_FALSE(plan["wouldSucceed"].get<bool>());
    const std::string error = plan["error"].get<std::string>();
    // The plan names the output, as the merge does.
    ASSERT_EQ(error.rfind(output + ": ", 0), 0u) << error;
    EXPECT_THAT(error, HasSubstr(words));
    EXPECT_THAT(merged.err, HasSubstr("FAILED: " + error));
  }
  EXPECT_FALSE(std::filesystem::exists(scratch_.Path("missing")));
}

// A file that does not load stops the plan as it stops the merge; the JSON still comes, with the
// failure in it.
TEST_F(PlanCommandTest, JsonOfAPlanWithAFileThatDoesNotLoad) {
  const std::string missing = scratch_.Path("missing.tsd");
  const test_support::ProcessResult planned = RunCli({"plan", "--json", Part(1), missing});
  EXPECT_EQ(planned.exit_code, 2);
  EXPECT_THAT(planned.err, HasSubstr(missing + " was not found."));
  const json plan = json::parse(planned.out);
  EXPECT_FALSE(plan["wouldSucceed"].get<bool>());
  EXPECT_TRUE(plan["refused"].get<bool>());
  EXPECT_THAT(plan["error"].get<std::string>(), HasSubstr(missing + " was not found."));
  ASSERT_EQ(plan["files"].size(), 2u);
  EXPECT_TRUE(plan["files"][0]["loaded"].get<bool>());
  EXPECT_EQ(plan["files"][1]["path"], missing);
  EXPECT_FALSE(plan["files"][1]["loaded"].get<bool>());
}

// Values wider than their heading push the next column on: two spaces always part them.
TEST_F(PlanCommandTest, TextColumnsNeverRunTogether) {
  const std::string subject(KorFileHeader::kSubjectIdWidth, 'S');
  std::vector<std::string> files;
  for (const auto& [name, year, tick] : {std::tuple{"then.tsd", 2012, 0u}, {"now.tsd", 2042, 7u}}) {
    files.push_back(scratch_.Path(name));
    const KorTimeStamp start = MakeTimeStamp(year, 6, 20, 9, 0, 0);
    RecordingBuilder builder;
    builder.StartTime(start).Subject(subject).Channel({.name = "EEG", .index = 0x8000});
    builder.Start(tick, start)
        .Data(0, 4)
        .Start(4000000000u, start)
        .Summary({.tick = 4000000100u, .stopTime = MakeTimeStamp(year, 6, 20, 9, 1, 0)});
    builder.WriteFile(files.back());
  }
  const test_support::ProcessResult planned = RunCli({"plan", files[0], files[1]});
  ASSERT_EQ(planned.exit_code, 0) << planned.err;
  for (const std::string& line : test_support::Lines(planned.out)) {
    if (line.rfind("  2  ", 0) != 0) continue;
    // #, start, stop, gap, segments, tick shifts, subject, file
    std::vector<std::string> cells;
    for (size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
      const size_t end = line.find("  ", at);
      cells.push_back(line.substr(at, end - at));
      at = end == std::string::npos ? end : line.find_first_not_of(' ', end);
    }
    ASSERT_EQ(cells.size(), 8u) << line;
    EXPECT_EQ(cells[6], subject);
    EXPECT_EQ(cells[7], files[1]);
  }
}

// Local times depend on the zone: plan and info say which they used, and the plan warns when the
// clocks change between two recordings.
TEST_F(PlanCommandTest, PlanAndInfoNameTheTimeZoneAndAClockChange) {
  std::vector<std::string> files;
  for (const auto& [name, start, stop] : {std::tuple{"early.tsd", 1, 59}, {"late.tsd", 3, 30}}) {
    RecordingBuilder builder;
    builder.StartTime(MakeTimeStamp(2012, 10, 28, start, 1, 0)).Channel({.name = "EEG"});
    builder.Start(0, MakeTimeStamp(2012, 10, 28, start, 1, 0))
        .Data(0, 4)
        .Summary({.tick = 60000, .stopTime = MakeTimeStamp(2012, 10, 28, start, stop, 0)});
    files.push_back(scratch_.Path(name));
    builder.WriteFile(files.back());
  }
#ifdef _WIN32
  // A Windows program takes its zone from Windows, as this test does: the clocks change between
  // the two in that zone, or not.
  const std::vector<std::string> zones = {platform::LocalTimeZoneName()};
  const bool zone_changes =
      platform::UtcOffsetAt(TimeStampToSeconds(MakeTimeStamp(2012, 10, 28, 1, 59, 0))) !=
      platform::UtcOffsetAt(TimeStampToSeconds(MakeTimeStamp(2012, 10, 28, 3, 1, 0)));
  auto run = [&](const std::string&, std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), files.begin(), files.end());
    return RunCli(arguments);
  };
#else
  const std::vector<std::string> zones = {"Europe/Berlin", "UTC"};
  const bool zone_changes = true;
  auto run = [&](const std::string& zone, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"TZ=" + zone, KORMERGE_CLI_PATH});
    arguments.insert(arguments.end(), files.begin(), files.end());
    return test_support::RunProcess("/usr/bin/env", arguments);
  };
#endif
  for (const std::string& zone : zones) {
    SCOPED_TRACE(zone);
    const bool changes = zone_changes && zone != "UTC";
    const json plan = json::parse(run(zone, {"plan", "--json"}).out);
    EXPECT_EQ(plan["timeZone"], zone);
    bool warned = false;
    for (const json& check : plan["checks"]) warned |= check["kind"] == "clock-change";
    EXPECT_EQ(warned, changes);
    const test_support::ProcessResult text = run(zone, {"plan"});
    EXPECT_THAT(text.out, HasSubstr("Times are local times of " + zone + ".\n"));
    EXPECT_EQ(text.out.find("clock-change: the clocks of") != std::string::npos, changes);
    EXPECT_THAT(run(zone, {"info"}).out, HasSubstr("\nTime zone:\t" + zone + "\n"));
    EXPECT_EQ(json::parse(run(zone, {"info", "--json"}).out)[0]["timeZone"], zone);
  }
}
