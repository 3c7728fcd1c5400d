/*
 * Runs the tool's merge command on the three sample parts and checks its summary line, log, exit
 * codes and messages. Each test goes through Merge or RunCli and reads the results back: files
 * byte for byte, logs as lines, and "info --json" reports parsed with nlohmann::json to compare
 * the merged file with its inputs. One test merges the same parts through the library and expects
 * identical bytes. Others build small recordings with RecordingBuilder to cause a channel that
 * cannot be merged, a dropped tag-9 packet or a notice about a newer recorder release. The tests
 * expect exit 0 for a merge, 1 for a merge that failed and 2 for bad usage.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/programs.h"
#include "cli/sample_suite.h"
#include "merge/merge_engine.h"
#include "recording/recording_set.h"
#include "samples/recording_builder.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;

class MergeCommandTest : public SampleSuite<3> {
 protected:
  // Takes the arguments by value so that "merge" and "-q" can be put in front without changing the
  // caller's vector; with -q the tests expect only the summary line on standard output.
  test_support::ProcessResult Merge(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"merge", "-q"});
    return RunCli(arguments);
  }
};

TEST_F(MergeCommandTest, MergesSamplesLikeTheEngineAndTellsWhere) {
  const std::string output = scratch_.Path("out.tsd");
  // The parts are given out of order on purpose; the library merge below loads them in the same
  // order and sorts them by start time.
  const test_support::ProcessResult merged = Merge({"-o", output, Part(2), Part(3), Part(1)});
  ASSERT_EQ(merged.exit_code, 0) << merged.err;
  EXPECT_EQ(merged.out, "Merged 3 recordings into " + output +
                            "; 1 channel left out; dropped: 4 versioned-later-file packets, 1 "
                            "channel-not-merged packet\n");

  // The same recordings through the library, as the window runs them: the same bytes.
  RecordingSet set = LoadRecordingSet({Part(2), Part(3), Part(1)}, MergeOrder::kByStartTime);
  const std::string reference = scratch_.Path("reference.tsd");
  // An ASSERT, so the byte comparison never runs against a reference that was not written.
  ASSERT_TRUE(MergeRecordings(reference, set.FileList(), set.selection));
  EXPECT_EQ(test_support::ReadText(output), test_support::ReadText(reference));

  // The result is a recording: the first file's header and start, the last file's stop,
  // and the counts of the final summary carried forward.
  const json inputs = json::parse(RunCli({"info", "--json", Part(1), Part(2), Part(3)}).out);
  const json result = json::parse(RunCli({"info", "--json", output}).out);
  EXPECT_EQ(result[0]["fileSize"], std::filesystem::file_size(output));
  EXPECT_EQ(result[0]["startTime"], inputs[0]["startTime"]);
  // The inputs report lists Part(1) to Part(3) in that order, so index 2 is the last recording.
  EXPECT_EQ(result[0]["stopTime"], inputs[2]["stopTime"]);
  EXPECT_EQ(result[0]["channels"].size(), 7u);  // SPARE, inactive, is left out
  // Greater than the last part's own counts shows that the summary adds up the earlier parts'
  // counts.
  EXPECT_GT(result[0]["events"], inputs[2]["events"]);
  EXPECT_GT(result[0]["epochs"], inputs[2]["epochs"]);
}

TEST_F(MergeCommandTest, OrderGivenDoesNotMatterButKeepOrderDoes) {
  const std::string oldest_first = scratch_.Path("a.tsd");
  const std::string newest_first = scratch_.Path("b.tsd");
  const std::string kept = scratch_.Path("c.tsd");
  // Oldest first and newest first must give the same bytes, because the merge sorts by start time
  // whatever order it is given.
  ASSERT_EQ(Merge({"-o", oldest_first, Part(1), Part(2), Part(3)}).exit_code, 0);
  ASSERT_EQ(Merge({"-o", newest_first, Part(3), Part(2), Part(1)}).exit_code, 0);
  EXPECT_EQ(test_support::ReadText(oldest_first), test_support::ReadText(newest_first));

  // With --keep-order the reversed order is kept: the run still succeeds, warns about Part(2),
  // which follows a later recording, and writes different bytes.
  const test_support::ProcessResult reversed =
      Merge({"--keep-order", "-o", kept, Part(3), Part(2), Part(1)});
  EXPECT_EQ(reversed.exit_code, 0);
  EXPECT_THAT(reversed.err, HasSubstr(Part(2) + ": WARNING: files are not sorted chronological"));
  EXPECT_NE(test_support::ReadText(kept), test_support::ReadText(oldest_first));
}

TEST_F(MergeCommandTest, DefaultOutputIsBesideTheEarliestRecording) {
  const std::string folder = scratch_.Path("copies");
  std::filesystem::create_directory(folder);
  for (int n : {1, 2}) {
    std::filesystem::copy_file(Part(n), folder + "/part" + std::to_string(n) + ".tsd");
  }
  // No -o: the output is named after part1, the earliest recording, even though part2 is given
  // first.
  const test_support::ProcessResult merged = Merge({folder + "/part2.tsd", folder + "/part1.tsd"});
  EXPECT_EQ(merged.exit_code, 0) << merged.err;
  EXPECT_TRUE(std::filesystem::exists(folder + "/part1_merged.tsd"));
}

TEST_F(MergeCommandTest, LogHoldsEveryLineAndEndsWithReadyOrFailed) {
  const std::string output = scratch_.Path("out.tsd");
  const std::string log = scratch_.Path("merge.log");
  ASSERT_EQ(Merge({"--log", log, "-o", output, Part(1), Part(2)}).exit_code, 0);
  const std::vector<std::string> lines = test_support::Lines(test_support::ReadText(log));
  // At least ten lines, so indexes 0 to 5 and the last two lines all exist.
  ASSERT_GE(lines.size(), 10u);
  // The samples' inactive channel is left out: said before the merge, and counted after it.
  EXPECT_EQ(lines[0],
            "WARNING: channel SPARE is not merged: not active in the earliest recording; its "
            "packets are dropped");
  EXPECT_EQ(lines[1], "Creating output file: " + output);
  EXPECT_EQ(lines[2], "Start merging: " + Part(1));
  EXPECT_EQ(lines[3], "Reading header");
  EXPECT_EQ(lines[4], "Reading packets...");
  EXPECT_EQ(lines[5], "Start merging: " + Part(2));
  EXPECT_EQ(lines[lines.size() - 2], "Ready");
  // Two parts give 2 versioned-later-file packets here; the three-part merge in the first test
  // gives 4.
  EXPECT_EQ(lines.back(),
            "1 channel left out; dropped: 2 versioned-later-file packets, 1 channel-not-merged "
            "packet");

  // The output exists now: the second run fails and leaves it untouched.
  const std::string before = test_support::ReadText(output);
  // The same log is given again, so this run's lines are appended after the first run's lines.
  const test_support::ProcessResult again = Merge({"--log", log, "-o", output, Part(1), Part(2)});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(again.err, "kormerge-cli merge: " + lines[0] + "\nkormerge-cli merge: FAILED: " +
                           output + ": Aborted: output file already exists\n");
  EXPECT_EQ(test_support::ReadText(output), before);
  // The log is appended to, never truncated: the first run's lines stay.
  const std::vector<std::string> both = test_support::Lines(test_support::ReadText(log));
  // Four lines are added: the channel warning, "Creating output file", the abort message and
  // "FAILED!". The output file is announced before the run finds that it already exists.
  ASSERT_EQ(both.size(), lines.size() + 4);
  EXPECT_TRUE(std::equal(lines.begin(), lines.end(), both.begin()));
  EXPECT_EQ(
      std::vector<std::string>(both.end() - 4, both.end()),
      (std::vector<std::string>{lines[0], "Creating output file: " + output,
                                output + ": Aborted: output file already exists", "FAILED!"}));
}

// A channel whose sample interval changes is left out of the merge: it is said before the merge
// starts, on standard error and in the log, and the last line counts it and every packet dropped,
// those without a line of their own too.
TEST_F(MergeCommandTest, EveryChannelLeftOutAndEveryDropIsTold) {
  const std::string first = scratch_.Path("a.tsd");
  const std::string second = scratch_.Path("b.tsd");
  for (const std::string& path : {first, second}) {
    // The later file starts two minutes after the first, halves EEG-C3's rate (8 ms instead of 4
    // ms), and adds one EEG-C3 data packet and a tag-9 packet.
    const bool later = path == second;
    const KorTimeStamp start = MakeTimeStamp(2012, 6, 20, 22, later ? 2 : 0, 0);
    RecordingBuilder builder;
    builder.StartTime(start)
        .Channel({.name = "EEG-C3", .sampleInterval = later ? 8u : 4u, .index = 0x8000})
        .Channel({.name = "EMG", .index = 0x8001});
    // Ticks run on from the first file: 0 to 60'000 in the first file, then 120'000 to 180'000 in
    // the later one.
    builder.Start(later ? 120'000 : 0, start).Data(0, 10).Data(1, 10);
    if (later) builder.Data(0, 10).Packet(kTagNine, {1, 2, 3, 4});
    builder.Summary({.tick = later ? 180'000u : 60'000u,
                     .stopTime = MakeTimeStamp(2012, 6, 20, 22, later ? 3 : 1, 0)});
    builder.WriteFile(path);
  }
  const std::string output = scratch_.Path("out.tsd");
  const std::string log = scratch_.Path("merge.log");

  // The later file is given first; the warning still calls the 4 ms file the earliest, because
  // merge order follows start time.
  const test_support::ProcessResult merged = Merge({"--log", log, "-o", output, second, first});

  ASSERT_EQ(merged.exit_code, 0) << merged.err;
  const std::string channel_line =
      "WARNING: channel EEG-C3 is not merged: sample interval 8 ms in " + second +
      ", 4 ms in the earliest recording; its packets are "
      "dropped";
  EXPECT_EQ(merged.err, "kormerge-cli merge: " + channel_line + "\n");
  // Its header and data in the first file, its data in the second; the tag-9 packet.
  const std::string left_out =
      "1 channel left out; dropped: 1 tag-9 packet, 4 channel-not-merged packets";
  EXPECT_EQ(merged.out, "Merged 2 recordings into " + output + "; " + left_out + "\n");
  const std::vector<std::string> lines = test_support::Lines(test_support::ReadText(log));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), channel_line);
  EXPECT_EQ(lines[1], "Creating output file: " + output);
  EXPECT_EQ(lines.back(), left_out);
}

// Two files in a folder that the user may not enter are two files, not one given twice: the
// error names the file and the reason.
TEST_F(MergeCommandTest, FilesThatCannotBeExaminedAreNotTheSameFile) {
  const std::string folder = scratch_.Path("closed");
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(Part(1), folder + "/a.tsd");
  std::filesystem::copy_file(Part(2), folder + "/b.tsd");
  // Everyone may write beside the folder; only its owner may enter it.
  std::filesystem::permissions(scratch_.Root(), std::filesystem::perms::all);
  const std::string beside = scratch_.Path("beside.txt");
  std::ofstream(beside) << "readable by everyone";
  std::filesystem::permissions(beside, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
  // The permission modes are first tried on a file that everyone may read; a non-empty reason
  // skips the test before the folder is closed.
  if (const std::string why = WhyModesCannotBeTested(beside); !why.empty()) GTEST_SKIP() << why;
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);

  const test_support::ProcessResult merged = RunCliUnprivileged(
      {"merge", "-q", "-o", scratch_.Path("out.tsd"), folder + "/a.tsd", folder + "/b.tsd"});

  // Both paths fail to be examined, and they must not be taken for the same file: exit 2 with an
  // access error, not a report that a file was given twice.
  EXPECT_EQ(merged.exit_code, 2);
  EXPECT_THAT(merged.err, HasSubstr("Access to " + folder + "/a.tsd was denied."));
  EXPECT_THAT(merged.err, ::testing::Not(HasSubstr("given twice")));
}

// Only the listed channels are merged, in the order given. SPARE, which is left out by default
// because it is inactive, is merged once it is named.
TEST_F(MergeCommandTest, ChannelsListChoosesWhatIsMerged) {
  const std::string output = scratch_.Path("out.tsd");
  ASSERT_EQ(Merge({"--channels", "EMG,SPARE", "-o", output, Part(1), Part(2)}).exit_code, 0);
  const json result = json::parse(RunCli({"info", "--json", output}).out);
  ASSERT_EQ(result[0]["channels"].size(), 2u);
  EXPECT_EQ(result[0]["channels"][0]["name"], "EMG");
  EXPECT_EQ(result[0]["channels"][1]["name"], "SPARE");
}

TEST_F(MergeCommandTest, UsageErrorsMergeNothing) {
  const std::string output = scratch_.Path("out.tsd");
  const std::string not_a_recording = scratch_.Path("notes.txt");
  std::ofstream(not_a_recording) << "hello";
  // Each case is a usage error. One case reaches the same sample file through the parent folder,
  // so "given twice" must be found from the file itself, not from the text of the path.
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{Part(1)}, "at least two recordings are needed"},
      {{Part(1), Part(1)}, "file given twice: " + Part(1)},
      {{Part(1), SamplesDir() + "/../" + std::filesystem::path(SamplesDir()).filename().string() +
                     "/subject01_part1.tsd"},
       "file given twice"},
      {{"--channels", "EMG,NOPE", Part(1), Part(2)},
       "channel 'NOPE' is not in " + Part(1) +
           ", the first recording in merge order, whose channel headers the merged file keeps; "
           "its channels: EEG-C3, EEG-C4, EOG-L, EOG-R, EMG, ECG, TEMP, SPARE"},
      {{"--raw", Part(1), Part(2)}, "--raw needs --channels"},
      {{Part(1), not_a_recording}, not_a_recording + ": Couldn't read file header"},
      {{Part(1), scratch_.Path("missing.tsd")}, scratch_.Path("missing.tsd") + " was not found."},
      {{"--newer-release=maybe", Part(1), Part(2)}, "--newer-release"},
  };
  for (const Case& c : cases) {
    // Every case writes to the same output, so any case that created it would also fail the checks
    // of the cases after it.
    std::vector<std::string> arguments = {"-o", output};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const test_support::ProcessResult result = Merge(arguments);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

TEST_F(MergeCommandTest, RawPassesFilesStraightToTheEngine) {
  const std::string output = scratch_.Path("out.tsd");
  const std::string garbage = scratch_.Path("garbage.tsd");
  std::ofstream(garbage) << "not a recording at all";
  // No loading: the engine itself meets the bad file, after the first one is merged.
  const test_support::ProcessResult result =
      Merge({"--raw", "--channels", "EMG", "-o", output, Part(1), garbage});
  // With --raw a bad file is met by the engine during the merge: exit 1 as a failed merge, not 2
  // as a usage error.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr("FAILED: " + garbage + ": Couldn't read file header"));
  const std::string written = test_support::ReadText(output);
  const std::string trailer = "\nFATAL ERROR: " + garbage + ": Couldn't read file header\n";
  // Guards the substr below and shows that something was written before the trailer: the first
  // file's merged data.
  ASSERT_GT(written.size(), trailer.size());
  EXPECT_EQ(written.substr(written.size() - trailer.size()), trailer);
}

TEST_F(MergeCommandTest, AnUnknownCommandIsNamedWithTheCommandsThereAre) {
  // An unknown command is rejected before any file is read, and the message lists every command.
  const test_support::ProcessResult result = RunCli({"frobnicate", Part(1)});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err,
            "kormerge-cli: unknown command 'frobnicate'; the commands are merge, plan, info, "
            "check, batch, repair\n");
}

TEST_F(MergeCommandTest, NewerReleaseNoticeIsAnsweredFromTheOption) {
  std::vector<std::string> files;
  for (int hour : {9, 10}) {
    files.push_back(scratch_.Path("newer" + std::to_string(hour) + ".tsd"));
    // Both files carry release 0x00010A00, which the tool treats as newer than it knows; the
    // second starts an hour later.
    RecordingBuilder()
        .Release(0x00010A00)
        .StartTime(MakeTimeStamp(2012, 6, 20, hour, 0, 0))
        .Channel({"X", "uV", 4, 0x8000})
        .Summary({})
        .WriteFile(files.back());
  }
  const std::string aborted =
      "Aborted: written by recorder release 0x00010A00, newer than this program knows";
  struct Case {
    std::vector<std::string> answer;
    int exit_code;
  } cases[] = {{{}, 1},
               {{"--newer-release=abort"}, 1},
               {{"--newer-release=ignore"}, 0},
               {{"--newer-release=ask"}, 1}};  // standard input is empty: no answer is abort
  // Counts the cases to give each one its own output file and trace value; it is incremented
  // before SCOPED_TRACE, so the first case is traced as 1.
  int run = 0;
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.answer;
    const std::string output = scratch_.Path("out" + std::to_string(run++) + ".tsd");
    arguments.insert(arguments.end(), {"-o", output, files[0], files[1]});
    const test_support::ProcessResult result = Merge(arguments);
    SCOPED_TRACE(run);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    // Exit 1 is the abort path in three cases: no option, an explicit abort, and ask with no
    // answer on standard input.
    if (c.exit_code == 1) {
      EXPECT_THAT(result.err, HasSubstr(files[0] + ": " + aborted));
    }
    // Asked on the terminal, the question names the file and says what the answers do.
    if (c.answer == std::vector<std::string>{"--newer-release=ask"}) {
      EXPECT_THAT(result.err, HasSubstr(files[0] + " was written by recorder release 0x00010A00"));
      EXPECT_THAT(result.err, HasSubstr("[A]bort, [R]etry, [I]gnore? "));
    }
    // Given the answer, a dry run ends as the merge does.
    if (c.answer.size() == 1 && c.answer[0] != "--newer-release=ask") {
      const test_support::ProcessResult dry = RunCli(
          {"merge", "--dry-run", c.answer[0], "-o", output + ".dry.tsd", files[0], files[1]});
      // A dry run reports the abort on standard output, and the test expects the same exit code as
      // the real merge.
      EXPECT_EQ(dry.exit_code, c.exit_code) << dry.out;
      if (c.exit_code == 1) {
        EXPECT_THAT(dry.out, HasSubstr(files[0] + ": " + aborted));
      }
    }
  }
  // The plan says what each answer would do.
  const test_support::ProcessResult plan = RunCli({"plan", files[0], files[1]});
  EXPECT_EQ(plan.exit_code, 0) << plan.err;
  // The plan describes both answers. Its abort text quotes the same message that the merge prints.
  EXPECT_THAT(plan.out, HasSubstr("Ignore (--newer-release=ignore) merges it, dropping what this "
                                  "program cannot read of it, as this plan does"));
  EXPECT_THAT(plan.out, HasSubstr("Abort (--newer-release=abort, the default when no one can be "
                                  "asked) stops the merge with \"" +
                                  files[0] + ": " + aborted));
}

}  // namespace
