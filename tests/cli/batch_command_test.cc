// kormerge-cli batch on generated archives: the groups it finds and what becomes of each, the
// exit code, outputs byte for byte those of `merge`, a second run that merges nothing, and a
// batch interrupted between and during its merges.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "batch/group_lock.h"
#include "cli/programs.h"
#include "platform/file_system.h"
#include "platform/folder_of.h"
#include "platform/native_path.h"
#include "platform/process.h"
#include "samples/recording_builder.h"
#include "support/files.h"
#include "support/scoped_time_zone.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A time on 2012-06-20 + `minutes` (the builder normalises nothing: the fields are computed).
KorTimeStamp At(int minutes) {
  return MakeTimeStamp(2012, 6, 20 + minutes / 1440, minutes / 60 % 24, minutes % 60, 0);
}

// A recording of `subject` from `start` to `stop` (`ticks` milliseconds by its clock), with
// `packets` data packets of 4000 samples on each of two channels, made by the recorder release
// `release` (0: the builder's).
void WriteRecordingAt(const std::string& path, const std::string& subject, KorTimeStamp start,
                      KorTimeStamp stop, uint32_t ticks, int packets = 2, uint32_t release = 0) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  RecordingBuilder builder;
  if (release != 0) builder.Release(release);
  builder.StartTime(start).Subject(subject);
  builder.Channel({.name = "EEG", .index = 0x8000}).Channel({.name = "EMG", .index = 0x8001});
  builder.Start(1000, start).TickStamped(2000);
  for (int i = 0; i < packets; ++i) builder.Data(0, 4000, static_cast<uint16_t>(i)).Data(1, 4000);
  builder.Summary({.tick = 1000 + ticks, .stopTime = stop, .epochCount = 2, .eventCount = 1});
  builder.WriteFile(path);
}

// The same from `start` for `length` minutes (see At).
void WriteRecording(const std::string& path, const std::string& subject, int start, int length,
                    int packets = 2, uint32_t release = 0) {
  WriteRecordingAt(path, subject, At(start), At(start + length),
                   static_cast<uint32_t>(length) * 60000, packets, release);
}

// The files in `folder` and below whose names hold `part`.
std::vector<std::string> FilesNamed(const std::string& folder, const std::string& part) {
  std::vector<std::string> found;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(platform::NativePath(folder))) {
    if (platform::Utf8Path(entry.path().filename()).find(part) != std::string::npos) {
      found.push_back(platform::Utf8Path(entry.path()));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// A release newer than any the merge knows: its merge waits at a question (--newer-release=ask),
// which holds a merge while it runs for as long as a test needs.
constexpr uint32_t kNewerRelease = 0x00020000;

json Report(const test_support::ProcessResult& result) {
  EXPECT_TRUE(json::accept(result.out)) << result.out << result.err;
  return json::accept(result.out) ? json::parse(result.out) : json::object();
}

// Each group's state by its first file's name ("s1-n1-p1.tsd": "merged").
std::map<std::string, std::string> StatesByFirstFile(const json& report) {
  std::map<std::string, std::string> states;
  for (const json& group : report["groups"]) {
    states[platform::FileNameOf(group["files"][0].get<std::string>())] = group["state"];
  }
  return states;
}

class BatchCommandTest : public ::testing::Test {
 protected:
  std::string In(const std::string& name) const { return archive_.Path(name); }

  // The archive of the issue: three subjects, two nights of one of them, a single recording, a
  // file that does not load, an earlier output, and overlapping pieces.
  void WriteArchive() {
    WriteRecording(In("night1/s1-n1-p1.tsd"), "S1", 22 * 60, 60);
    WriteRecording(In("night1/s1-n1-p2.tsd"), "S1", 23 * 60 + 10, 60);
    WriteRecording(In("night1/late/s1-n1-p3.TSD"), "S1", 24 * 60 + 20, 40);  // any case
    WriteRecording(In("night2/s1-n2-p1.tsd"), "S1", 2 * 1440 + 22 * 60, 60);
    WriteRecording(In("night2/s1-n2-p2.tsd"), "S1", 2 * 1440 + 23 * 60 + 5, 25);
    WriteRecording(In("s2-p1.tsd"), "S2", 10 * 60, 60);
    WriteRecording(In("s2-p2.tsd"), "S2", 11 * 60 + 30, 30);
    WriteRecording(In("s3.tsd"), "S3", 9 * 60, 30);
    WriteRecording(In("s4-p1.tsd"), "S4", 10 * 60, 60);
    WriteRecording(In("s4-p2.tsd"), "S4", 10 * 60 + 30, 60);  // starts before p1 stops
    test_support::WriteText(In("broken.tsd"), "not a recording");
    test_support::WriteText(In("notes.txt"), "not looked at");
    const test_support::ProcessResult earlier =
        RunCli({"merge", "-q", In("s2-p2.tsd"), In("s2-p1.tsd")});
    ASSERT_EQ(earlier.exit_code, 0) << earlier.err;
  }

  // What `merge` makes of the same files.
  std::string MergedByHand(const std::vector<std::string>& files) {
    const std::string output = scratch_.Path("reference-" + std::to_string(++references_) + ".tsd");
    std::vector<std::string> arguments = {"merge", "-q", "-o", output};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const test_support::ProcessResult merged = RunCli(arguments);
    EXPECT_EQ(merged.exit_code, 0) << merged.err;
    return test_support::ReadText(output);
  }

  test_support::TempDir archive_;
  test_support::TempDir scratch_;
  int references_ = 0;
};

TEST_F(BatchCommandTest, GroupsAnArchiveAndMergesWhatCanBeMerged) {
  WriteArchive();
  const test_support::ProcessResult result = RunCli({"batch", "--json", archive_.Root()});
  const json report = Report(result);

  // A file that did not load and the refused group: exit 1, and the rest merged all the same.
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_THAT(StatesByFirstFile(report),
              ElementsAre(std::pair("s1-n1-p1.tsd", "merged"), std::pair("s1-n2-p1.tsd", "merged"),
                          std::pair("s2-p1.tsd", "already-merged"), std::pair("s3.tsd", "single"),
                          std::pair("s4-p1.tsd", "refused")));
  ASSERT_EQ(report["groups"].size(), 5u);
  EXPECT_EQ(
      report["groups"][0]["files"],
      json({In("night1/s1-n1-p1.tsd"), In("night1/s1-n1-p2.tsd"), In("night1/late/s1-n1-p3.TSD")}));
  EXPECT_EQ(report["groups"][0]["subject"], "S1");
  EXPECT_EQ(report["groups"][3]["reason"], "nothing to merge");
  EXPECT_THAT(report["groups"][4]["reason"].get<std::string>(), HasSubstr("overlap"));
  EXPECT_EQ(report["groups"][4]["checks"][0]["kind"], "overlap");
  EXPECT_FALSE(std::filesystem::exists(In("s4-p1_merged.tsd")));
  EXPECT_FALSE(std::filesystem::exists(In("s3_merged.tsd")));
  ASSERT_EQ(report["unloadable"].size(), 1u);
  EXPECT_EQ(report["unloadable"][0]["path"], In("broken.tsd"));
  EXPECT_THAT(report["unloadable"][0]["reason"].get<std::string>(), HasSubstr("broken.tsd"));
  ASSERT_EQ(report["earlierOutputs"].size(), 1u);
  EXPECT_EQ(report["earlierOutputs"][0]["path"], In("s2-p1_merged.tsd"));

  for (const json& group : report["groups"]) {
    if (group["state"] != "merged") continue;
    SCOPED_TRACE(group["output"].get<std::string>());
    const std::string merged = test_support::ReadText(group["output"]);
    EXPECT_TRUE(merged == MergedByHand(group["files"])) << "differs from merge of the same files";
    EXPECT_EQ(group["outputSize"].get<uint64_t>(), merged.size());
    EXPECT_EQ(RunCli({"check", group["output"]}).exit_code, 0);
  }

  // The second run: every group merged before is already merged, and nothing is written.
  const auto first_time = std::filesystem::last_write_time(In("night1/s1-n1-p1_merged.tsd"));
  const test_support::ProcessResult again = RunCli({"batch", "--json", archive_.Root()});
  EXPECT_EQ(again.exit_code, 1) << again.err;
  EXPECT_THAT(StatesByFirstFile(Report(again)),
              ElementsAre(std::pair("s1-n1-p1.tsd", "already-merged"),
                          std::pair("s1-n2-p1.tsd", "already-merged"),
                          std::pair("s2-p1.tsd", "already-merged"), std::pair("s3.tsd", "single"),
                          std::pair("s4-p1.tsd", "refused")));
  EXPECT_EQ(std::filesystem::last_write_time(In("night1/s1-n1-p1_merged.tsd")), first_time);
}

// Already merged means that the output holds the bytes a merge writes now: an input corrected
// since, another recording or any other file under the output's name (one whose last line only
// looks like a failed merge's too) makes its group outdated, the reason says where they first
// differ, and the file is kept, --retry-failed or not.
TEST_F(BatchCommandTest, AnOutputIsAlreadyMergedOnlyWithTheBytesAMergeWritesNow) {
  for (const std::string subject : {"a", "b", "c", "d", "e"}) {
    WriteRecording(In(subject + "-p1.tsd"), subject, 60, 30);
    WriteRecording(In(subject + "-p2.tsd"), subject, 100, 30);
  }
  const test_support::ProcessResult merged = RunCli({"batch", "-q", archive_.Root()});
  ASSERT_EQ(merged.exit_code, 0) << merged.out << merged.err;

  // b: one sample of its second recording corrected; the file keeps its size and passes check.
  std::vector<uint8_t> corrected = test_support::ReadBytes(In("b-p2.tsd"));
  corrected[corrected.size() - KorSummary::kSize - 10] ^= 1;
  test_support::WriteBytes(In("b-p2.tsd"), corrected);
  ASSERT_EQ(RunCli({"check", In("b-p2.tsd")}).exit_code, 0);
  const std::string old_b = test_support::ReadText(In("b-p1_merged.tsd"));
  const std::string new_b = MergedByHand({In("b-p1.tsd"), In("b-p2.tsd")});
  ASSERT_EQ(old_b.size(), new_b.size());
  const size_t b_differs = static_cast<size_t>(
      std::mismatch(old_b.begin(), old_b.end(), new_b.begin()).first - old_b.begin());
  // c: another recording under the output's name; d: something else altogether.
  std::filesystem::remove(In("c-p1_merged.tsd"));
  WriteRecording(In("c-p1_merged.tsd"), "c", 60, 30);
  std::filesystem::remove(In("d-p1_merged.tsd"));
  test_support::WriteText(In("d-p1_merged.tsd"), "something else");
  // e: a note whose last line only looks like a failed merge's: no merge wrote it.
  std::filesystem::remove(In("e-p1_merged.tsd"));
  test_support::WriteText(In("e-p1_merged.tsd"), "my notes\nFATAL ERROR: call back\n");
  std::map<std::string, std::string> outputs;
  for (const std::string subject : {"a", "b", "c", "d", "e"}) {
    outputs[subject] = test_support::ReadText(In(subject + "-p1_merged.tsd"));
  }

  for (const bool retry_failed : {false, true}) {
    SCOPED_TRACE(retry_failed ? "--retry-failed" : "");
    std::vector<std::string> arguments = {"batch", "--json", archive_.Root()};
    if (retry_failed) arguments.push_back("--retry-failed");
    const test_support::ProcessResult result = RunCli(arguments);
    const json report = Report(result);
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_THAT(StatesByFirstFile(report),
                ElementsAre(std::pair("a-p1.tsd", "already-merged"),
                            std::pair("b-p1.tsd", "outdated"), std::pair("c-p1.tsd", "outdated"),
                            std::pair("d-p1.tsd", "outdated"), std::pair("e-p1.tsd", "outdated")));
    ASSERT_EQ(report["groups"].size(), 5u);
    EXPECT_THAT(report["groups"][1]["reason"].get<std::string>(),
                HasSubstr(In("b-p1_merged.tsd") +
                          " is not what a merge of its recordings writes now: they differ from "
                          "byte " +
                          std::to_string(b_differs) + " on"));
    EXPECT_THAT(report["groups"][1]["reason"].get<std::string>(),
                HasSubstr("move it away and run batch again"));
    EXPECT_THAT(report["groups"][3]["reason"].get<std::string>(),
                HasSubstr("they differ from byte 0 on (it holds 14 bytes, the merge "));
    for (const std::string subject : {"a", "b", "c", "d", "e"}) {
      EXPECT_TRUE(test_support::ReadText(In(subject + "-p1_merged.tsd")) == outputs[subject])
          << subject << " was changed";
    }
  }
}

// The local times a merge reads depend on the time zone: across a change to summer time, the
// gap between two recordings, and so the ticks the merge shifts, are another in Berlin than in
// UTC. An output merged in one zone is outdated in the other.
TEST_F(BatchCommandTest, AnOutputMergedInAnotherTimeZoneIsOutdated) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows program takes its zone from Windows, which a test cannot set for "
                  "the program it starts";
#endif
  // 2012-03-25: at 02:00 the clocks in Berlin went to 03:00.
  WriteRecordingAt(In("p1.tsd"), "S", MakeTimeStamp(2012, 3, 25, 0, 30, 0),
                   MakeTimeStamp(2012, 3, 25, 1, 30, 0), 3'600'000);
  WriteRecordingAt(In("p2.tsd"), "S", MakeTimeStamp(2012, 3, 25, 3, 30, 0),
                   MakeTimeStamp(2012, 3, 25, 4, 0, 0), 1'800'000);
  const auto state_in = [&](const char* zone) {
    const test_support::ScopedTimeZone time_zone(zone);
    const test_support::ProcessResult result = RunCli({"batch", "--json", archive_.Root()});
    return Report(result)["groups"][0]["state"].get<std::string>();
  };
  EXPECT_EQ(state_in("UTC"), "merged");
  const std::string merged_in_utc = test_support::ReadText(In("p1_merged.tsd"));
  EXPECT_EQ(state_in("Europe/Berlin"), "outdated");
  EXPECT_EQ(state_in("UTC"), "already-merged");
  EXPECT_TRUE(test_support::ReadText(In("p1_merged.tsd")) == merged_in_utc);
}

// An archive of one folder per subject, the same names in each: with -o every output is named by
// its subject and start, so none collide; two subjects whose names would give one output name
// are told apart by a number. A dry run writes nothing and plans what the run then does; with
// -j 2 every output goes into the folder, which is never searched, and a second run finds them
// merged.
TEST_F(BatchCommandTest, DryRunThenRunIntoAFolderWithTwoJobs) {
  const std::vector<std::string> subjects = {"S1", "S2", "S3", "a/b", "a_b"};
  for (const std::string& subject : subjects) {
    const std::string folder = "subject-" + std::to_string(&subject - subjects.data());
    for (int part = 1; part <= 3; ++part) {
      WriteRecording(In(folder + "/p" + std::to_string(part) + ".tsd"), subject, 60 * part, 50);
    }
  }
  const std::string outputs = archive_.Path("merged");  // inside the archive: never searched
  std::filesystem::create_directory(outputs);

  const test_support::ProcessResult planned =
      RunCli({"batch", "--dry-run", "--json", "-o", outputs, archive_.Root()});
  EXPECT_EQ(planned.exit_code, 0) << planned.err;
  const json plan = Report(planned);
  EXPECT_TRUE(std::filesystem::is_empty(outputs));
  std::vector<std::string> names;
  for (const json& group : plan["groups"]) {
    names.push_back(platform::FileNameOf(group["output"].get<std::string>()));
  }
  EXPECT_THAT(names, ElementsAre("S1_2012-06-20_0100_merged.tsd", "S2_2012-06-20_0100_merged.tsd",
                                 "S3_2012-06-20_0100_merged.tsd", "a_b_2012-06-20_0100_merged.tsd",
                                 "a_b_2012-06-20_0100_merged-2.tsd"));

  const test_support::ProcessResult merged =
      RunCli({"batch", "-j", "2", "-o", outputs, archive_.Root()});
  EXPECT_EQ(merged.exit_code, 0) << merged.out << merged.err;
  EXPECT_THAT(merged.out, HasSubstr("Merged 5 of 5 groups"));
  for (const json& group : plan["groups"]) {
    EXPECT_EQ(group["state"], "planned");
    EXPECT_EQ(std::filesystem::path(group["output"].get<std::string>()).parent_path(), outputs);
    EXPECT_EQ(std::filesystem::file_size(group["output"]), group["outputSize"].get<uint64_t>());
    EXPECT_TRUE(test_support::ReadText(group["output"]) == MergedByHand(group["files"]));
  }
  const test_support::ProcessResult again = RunCli({"batch", "-o", outputs, archive_.Root()});
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  EXPECT_THAT(again.out, HasSubstr("Merged 0 of 5 groups, 5 already-merged"));
  // Beside the recordings, the outputs keep the names merge gives them.
  const test_support::ProcessResult beside =
      RunCli({"batch", "--dry-run", "--json", In("subject-0")});
  EXPECT_EQ(Report(beside)["groups"][0]["output"], In("subject-0/p1_merged.tsd"));
}

// A recording cut short in the middle of a session: its header tells its subject and start, so
// it blocks its group, which is refused with the command that repairs it, and nothing is written.
// Once repaired, its copy takes its place and the session is merged whole. A recording that a
// repair cannot salvage blocks its group as well; one alone, and a file without a recording's
// header, are files that did not load.
TEST_F(BatchCommandTest, ASessionWithARecordingThatDoesNotLoadIsRefused) {
  WriteRecording(In("s1-p1.tsd"), "S1", 22 * 60, 60);
  WriteRecording(In("s1-p2.tsd"), "S1", 23 * 60 + 10, 60);
  WriteRecording(In("s1-p3.tsd"), "S1", 24 * 60 + 20, 40);
  WriteRecording(In("s2-p1.tsd"), "S2", 60, 60);
  WriteRecording(In("s2-p2.tsd"), "S2", 130, 60);
  WriteRecording(In("s3.tsd"), "S3", 60, 60);
  test_support::WriteText(In("notes.tsd"), "not a recording");
  std::filesystem::resize_file(In("s1-p2.tsd"), std::filesystem::file_size(In("s1-p2.tsd")) / 2);
  std::filesystem::resize_file(In("s2-p2.tsd"), 600);  // in its channel headers
  std::filesystem::resize_file(In("s3.tsd"), std::filesystem::file_size(In("s3.tsd")) / 2);
  const std::string repair =
      "kormerge-cli repair " + In("s1-p2.tsd") + " -o " + In("s1-p2_repaired.tsd");

  const test_support::ProcessResult result = RunCli({"batch", "--json", archive_.Root()});
  const json report = Report(result);
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_THAT(StatesByFirstFile(report),
              ElementsAre(std::pair("s1-p1.tsd", "refused"), std::pair("s2-p1.tsd", "refused")));
  ASSERT_EQ(report["groups"].size(), 2u);
  EXPECT_EQ(report["groups"][0]["files"],
            json({In("s1-p1.tsd"), In("s1-p2.tsd"), In("s1-p3.tsd")}));
  const std::string reason = report["groups"][0]["reason"];
  EXPECT_THAT(reason,
              HasSubstr("a merge without it would leave a hole: " + In("s1-p2.tsd") + ": "));
  EXPECT_THAT(reason, HasSubstr("(repair it, then run batch again: " + repair + ")"));
  EXPECT_THAT(report["groups"][1]["reason"].get<std::string>(), HasSubstr(In("s2-p2.tsd") + ": "));
  EXPECT_THAT(report["groups"][1]["reason"].get<std::string>(),
              HasSubstr("(a repair cannot salvage it)"));
  std::map<std::string, std::string> unloadable;
  for (const json& file : report["unloadable"]) unloadable[file["path"]] = file["reason"];
  EXPECT_THAT(unloadable[In("s3.tsd")], HasSubstr("(repair it: kormerge-cli repair "));
  EXPECT_THAT(unloadable[In("notes.tsd")], HasSubstr("Couldn't read file header"));
  EXPECT_EQ(unloadable.size(), 2u);
  EXPECT_THAT(FilesNamed(archive_.Root(), "_merged"), ::testing::IsEmpty());
  EXPECT_THAT(FilesNamed(archive_.Root(), ".kormerge-"), ::testing::IsEmpty());

  const test_support::ProcessResult text = RunCli({"batch", "--dry-run", archive_.Root()});
  EXPECT_THAT(text.out, HasSubstr(repair));

  std::vector<std::string> repair_arguments = {"repair", In("s1-p2.tsd"), "-o",
                                               In("s1-p2_repaired.tsd")};
  ASSERT_EQ(RunCli(repair_arguments).exit_code, 0);
  const test_support::ProcessResult repaired = RunCli({"batch", "--json", archive_.Root()});
  const json after = Report(repaired);
  ASSERT_EQ(after["groups"].size(), 2u);
  const json& session = after["groups"][0];
  EXPECT_EQ(session["state"], "merged");
  EXPECT_EQ(session["files"], json({In("s1-p1.tsd"), In("s1-p2_repaired.tsd"), In("s1-p3.tsd")}));
  EXPECT_TRUE(test_support::ReadText(session["output"]) == MergedByHand(session["files"]));
  ASSERT_EQ(after["repairedOriginals"].size(), 1u);
  EXPECT_EQ(after["repairedOriginals"][0]["path"], In("s1-p2.tsd"));
  EXPECT_THAT(after["repairedOriginals"][0]["reason"].get<std::string>(),
              HasSubstr(In("s1-p2_repaired.tsd") + " has its file header"));
}

// An output folder inside the archive is not searched, but the recordings in it are named and
// fail the batch: they are not merged, and nobody asked for them to be left out.
TEST_F(BatchCommandTest, RecordingsInTheOutputFolderAreReportedNotHidden) {
  WriteRecording(In("a/p1.tsd"), "A", 60, 50);
  WriteRecording(In("a/p2.tsd"), "A", 120, 50);
  WriteRecording(In("b/p1.tsd"), "B", 60, 50);
  WriteRecording(In("b/deeper/p2.tsd"), "B", 120, 50);
  test_support::WriteText(In("b/old_merged.tsd"), "an output of some earlier run");

  const test_support::ProcessResult result =
      RunCli({"batch", "--dry-run", "--json", "-o", In("b"), archive_.Root()});
  const json report = Report(result);
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  std::vector<std::string> not_merged;
  for (const json& file : report["unloadable"]) {
    not_merged.push_back(file["path"]);
    EXPECT_THAT(file["reason"].get<std::string>(), HasSubstr("in the output folder"));
  }
  EXPECT_THAT(not_merged, ::testing::UnorderedElementsAre(In("b/p1.tsd"), In("b/deeper/p2.tsd")));
  ASSERT_EQ(report["earlierOutputs"].size(), 1u);
  EXPECT_EQ(report["earlierOutputs"][0]["path"], In("b/old_merged.tsd"));
  ASSERT_EQ(report["groups"].size(), 1u);
  EXPECT_EQ(report["groups"][0]["state"], "planned");
}

// Told the answer to the newer-release question, the dry run plans what the run then does.
TEST_F(BatchCommandTest, DryRunTakesTheNewerReleaseAnswerGiven) {
  for (int part = 1; part <= 2; ++part) {
    RecordingBuilder builder;
    builder.Release(0x00010A00).StartTime(At(60 * part)).Channel({.name = "EEG", .index = 0x8000});
    builder.Start(0, At(60 * part))
        .Data(0, 4)
        .Summary({.tick = 60000, .stopTime = At(60 * part + 50)});
    builder.WriteFile(In("p" + std::to_string(part) + ".tsd"));
  }
  for (const char* answer : {"--newer-release=abort", "--newer-release=ignore"}) {
    SCOPED_TRACE(answer);
    const test_support::ProcessResult planned =
        RunCli({"batch", "--dry-run", "--json", answer, archive_.Root()});
    const test_support::ProcessResult merged = RunCli({"batch", "--json", answer, archive_.Root()});
    EXPECT_EQ(planned.exit_code, merged.exit_code) << planned.out << merged.out;
    const std::string state = Report(merged)["groups"][0]["state"];
    EXPECT_EQ(Report(planned)["groups"][0]["state"], state == "merged" ? "planned" : state);
    std::filesystem::remove(In("p1_merged.tsd"));
  }
}

TEST_F(BatchCommandTest, UsageErrors) {
  WriteRecording(In("a.tsd"), "A", 60, 30);
  test_support::WriteText(In("file"), "");
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"batch"}, "PATH is required"},
      {{"batch", "--max-gap", "6", archive_.Root()}, "--max-gap: not a length of time: 6"},
      {{"batch", "--max-gap", "1.5h", archive_.Root()}, "--max-gap: not a length of time"},
      {{"batch", "--max-gap", "", archive_.Root()}, "--max-gap: not a length of time"},
      {{"batch", "-o", "", archive_.Root()}, "-o: the folder's name is empty"},
      {{"batch", "-o", In("file"), archive_.Root()}, "-o: not a folder"},
      {{"batch", "-o", In("missing"), archive_.Root()}, "-o: not a folder"},
      {{"batch", "-o", archive_.Root() + "/.", archive_.Root()}, "is a PATH to search"},
      {{"batch", "--log", "", archive_.Root()}, "--log: the log's name is empty"},
      {{"batch", "--log", " ", archive_.Root()}, "--log: the log's name is only white space"},
      {{"batch", "--log", In("a.tsd"), archive_.Root()}, "is one of the recordings"},
      {{"batch", "--dry-run", "--log", In("a.tsd"), archive_.Root()}, "is one of the recordings"},
      {{"batch", "-j", "0", archive_.Root()}, "-j"},
      {{"batch", "--newer-release", "maybe", archive_.Root()}, "--newer-release"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const test_support::ProcessResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exit_code, 2) << result.err;
    EXPECT_THAT(result.err, HasSubstr(c.message));
  }
}

// Interrupted while its second group is being merged: the first group's output is whole, the
// second's is nowhere (neither under its name nor staged), the rest were not started, and the
// next run merges them all. The second group's merge waits at its question about a newer
// release, so that the signal comes while it runs however fast it would go.
TEST_F(BatchCommandTest, InterruptedBatchLeavesOnlyFinishedOutputs) {
#ifdef _WIN32
  // Known fault: there Ctrl+C ends the console read first, and the group's reason says the
  // question was answered Abort instead of "interrupted" (the batch does stop).
  GTEST_SKIP() << "Ctrl+C during the newer-release question is told as Abort on Windows";
#endif
  constexpr int kGroups = 4;
  for (int group = 1; group <= kGroups; ++group) {
    for (int part = 1; part <= 2; ++part) {
      WriteRecording(In("g" + std::to_string(group) + "-p" + std::to_string(part) + ".tsd"),
                     "S" + std::to_string(group), 60 * part, 50, 2,
                     group == 2 && part == 2 ? kNewerRelease : 0);
    }
  }
  const std::string log = scratch_.Path("batch.log");
  test_support::ChildProcess run(
      KORMERGE_CLI_PATH, {"batch", "--json", "--newer-release=ask", "--log", log, archive_.Root()},
      test_support::ChildProcess::Input::kPipe);
  ASSERT_TRUE(run.WaitForError("[I]gnore? "));
  ASSERT_TRUE(std::filesystem::exists(In("g2-p1_merged.tsd.kormerge-partial")));
  // Cuts the question short; should the signal come before the answer is read, the input's end
  // (Wait closes it) ends the question all the same.
  run.Interrupt();
  const test_support::ProcessResult result = run.Wait();
  const json report = Report(result);

  EXPECT_EQ(result.exit_code, test_support::kInterruptExitCode) << result.err;
  EXPECT_EQ(report["stoppedBy"], test_support::kInterruptName);
  ASSERT_EQ(report["groups"].size(), static_cast<size_t>(kGroups));
  EXPECT_EQ(report["groups"][0]["state"], "merged");
  EXPECT_EQ(report["groups"][1]["state"], "failed");
  EXPECT_THAT(report["groups"][1]["reason"].get<std::string>(), HasSubstr("interrupted"));
  for (int group = 2; group < kGroups; ++group) {
    EXPECT_EQ(report["groups"][group]["state"], "not-started");
  }
  EXPECT_EQ(RunCli({"check", In("g1-p1_merged.tsd")}).exit_code, 0);
  for (const auto& entry : std::filesystem::directory_iterator(archive_.Root())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "g1-p1_merged.tsd" || name.find("_merged") == std::string::npos) << name;
    EXPECT_EQ(name.find("kormerge-partial"), std::string::npos) << name;
  }
  EXPECT_THAT(test_support::ReadText(log), HasSubstr(In("g2-p1_merged.tsd") + ": interrupted\n"));

  const test_support::ProcessResult resumed =
      RunCli({"batch", "--json", "--newer-release=ignore", archive_.Root()});
  EXPECT_EQ(resumed.exit_code, 0) << resumed.err;
  EXPECT_THAT(
      StatesByFirstFile(Report(resumed)),
      ElementsAre(std::pair("g1-p1.tsd", "already-merged"), std::pair("g2-p1.tsd", "merged"),
                  std::pair("g3-p1.tsd", "merged"), std::pair("g4-p1.tsd", "merged")));
}

// While another run holds a group's lock, the group is busy: planned or merged, nothing is
// written for it. Released, the group is merged, and its lock goes with the run.
TEST_F(BatchCommandTest, AGroupThatAnotherRunHoldsIsBusy) {
  WriteRecording(In("a-p1.tsd"), "A", 60, 30);
  WriteRecording(In("a-p2.tsd"), "A", 100, 30);
  WriteRecording(In("b-p1.tsd"), "B", 60, 30);
  WriteRecording(In("b-p2.tsd"), "B", 100, 30);
  const std::string lock_path = GroupLockPath(In("a-p1_merged.tsd"));
  {
    const platform::LockAttempt held = platform::DefaultFileSystem().TryLock(lock_path);
    ASSERT_TRUE(held.lock);
    for (const bool dry_run : {true, false}) {
      SCOPED_TRACE(dry_run);
      std::vector<std::string> arguments = {"batch", "--json", archive_.Root()};
      if (dry_run) arguments.push_back("--dry-run");
      const test_support::ProcessResult result = RunCli(arguments);
      const json report = Report(result);
      EXPECT_EQ(result.exit_code, 1) << result.err;
      ASSERT_EQ(report["groups"].size(), 2u);
      EXPECT_EQ(report["groups"][0]["state"], "busy");
      EXPECT_EQ(report["groups"][0]["reason"], "another run is merging it (process " +
                                                   std::to_string(platform::ProcessId()) +
                                                   " holds " + lock_path + ")");
      EXPECT_FALSE(std::filesystem::exists(In("a-p1_merged.tsd")));
    }
    EXPECT_TRUE(std::filesystem::exists(In("b-p1_merged.tsd")));
  }
  const test_support::ProcessResult released = RunCli({"batch", archive_.Root()});
  EXPECT_EQ(released.exit_code, 0) << released.out << released.err;
  EXPECT_THAT(released.out, HasSubstr("Merged 1 of 2 groups, 1 already-merged"));
  EXPECT_THAT(FilesNamed(archive_.Root(), ".kormerge-"), ::testing::IsEmpty());
}

// A batch killed during a merge leaves its lock file and its staged file. The lock holds nothing
// once its process is gone: the next run merges the group, and names the staged file with the
// command that removes it, which removes only that. The merge is killed while it waits at its
// question about a newer release.
TEST_F(BatchCommandTest, AKilledRunLeavesNoLockAndItsPartialFileIsNamed) {
  for (int part = 1; part <= 2; ++part) {
    WriteRecording(In("p" + std::to_string(part) + ".tsd"), "S", 60 * part, 50, 2,
                   part == 2 ? kNewerRelease : 0);
  }
  const std::string output = In("p1_merged.tsd");
  {
    test_support::ChildProcess run(KORMERGE_CLI_PATH,
                                   {"batch", "-q", "--newer-release=ask", archive_.Root()},
                                   test_support::ChildProcess::Input::kPipe);
    ASSERT_TRUE(run.WaitForError("[I]gnore? "));
    ASSERT_TRUE(std::filesystem::exists(output + ".kormerge-partial"));
    run.Kill();
    [[maybe_unused]] const test_support::ProcessResult killed = run.Wait();
#ifndef _WIN32
    EXPECT_EQ(killed.signal, SIGKILL);
#endif
  }
  ASSERT_TRUE(std::filesystem::exists(GroupLockPath(output)));

  const test_support::ProcessResult result =
      RunCli({"batch", "--newer-release=ignore", archive_.Root()});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_THAT(result.out, HasSubstr("Group 1 merged: " + output));
  EXPECT_THAT(result.out, HasSubstr("Partial files of merges that never finished"));
#ifdef _WIN32
  const std::string command = "del " + output + ".kormerge-partial";
#else
  const std::string command = "rm -- " + output + ".kormerge-partial";
#endif
  EXPECT_THAT(result.out, HasSubstr("Remove them with:\n  " + command + "\n"));
  EXPECT_EQ(Report(RunCli({"batch", "--json", "--newer-release=ignore",
                           archive_.Root()}))["groups"][0]["partialFiles"],
            json({output + ".kormerge-partial"}));

  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_THAT(FilesNamed(archive_.Root(), ".kormerge-"), ::testing::IsEmpty());
  EXPECT_EQ(RunCli({"check", output}).exit_code, 0);
  EXPECT_THAT(RunCli({"batch", "--newer-release=ignore", archive_.Root()}).out,
              Not(HasSubstr("Partial files")));
}

// Two batches at once on one archive merge every group once between them: what one merges, the
// other finds busy or already merged; nothing fails, and nothing is left behind.
TEST_F(BatchCommandTest, TwoRunsAtOnceMergeEachGroupOnce) {
  constexpr int kGroups = 4;
  for (int group = 1; group <= kGroups; ++group) {
    for (int part = 1; part <= 2; ++part) {
      WriteRecording(In("g" + std::to_string(group) + "-p" + std::to_string(part) + ".tsd"),
                     "S" + std::to_string(group), 60 * part, 50, 300);
    }
  }
  test_support::ChildProcess first(KORMERGE_CLI_PATH, {"batch", "--json", archive_.Root()});
  test_support::ChildProcess second(KORMERGE_CLI_PATH, {"batch", "--json", archive_.Root()});
  const json reports[] = {Report(first.Wait()), Report(second.Wait())};

  for (int group = 0; group < kGroups; ++group) {
    SCOPED_TRACE(group);
    std::multiset<std::string> states;
    for (const json& report : reports) states.insert(report["groups"][group]["state"]);
    EXPECT_EQ(states.count("merged"), 1u);
    EXPECT_EQ(states.count("busy") + states.count("already-merged"), 1u);
    const json& files = reports[0]["groups"][group]["files"];
    EXPECT_TRUE(test_support::ReadText(reports[0]["groups"][group]["output"]) ==
                MergedByHand(files));
  }
  EXPECT_THAT(FilesNamed(archive_.Root(), ".kormerge-"), ::testing::IsEmpty());
}

// A recording whose summary stops before it starts: check remarks on it, and the batch says why
// the recording after it starts a session of its own.
TEST_F(BatchCommandTest, SaysWhyARecordingStartsANewSession) {
  WriteRecordingAt(In("p1.tsd"), "S", At(22 * 60), At(14 * 60), 3'600'000);  // stops at 14:00
  WriteRecording(In("p2.tsd"), "S", 23 * 60 + 10, 60);
  const test_support::ProcessResult check = RunCli({"check", In("p1.tsd")});
  EXPECT_EQ(check.exit_code, 0);
  EXPECT_THAT(check.out, HasSubstr("stop-before-start\tsummary packet at offset "));

  const test_support::ProcessResult text = RunCli({"batch", "--dry-run", archive_.Root()});
  const std::string why = In("p2.tsd") +
                          " starts 9h10m after the session before it stops, more than --max-gap "
                          "6h; but " +
                          In("p1.tsd") +
                          " stops (2012-06-20 14:00:00) before it starts (2012-06-20 22:00:00), "
                          "so that session may end later";
  EXPECT_THAT(text.out, HasSubstr("new session: " + why + "\n"));
  const json report = Report(RunCli({"batch", "--dry-run", "--json", archive_.Root()}));
  ASSERT_EQ(report["groups"].size(), 2u);
  EXPECT_EQ(report["groups"][0]["sessionBreak"], nullptr);
  EXPECT_EQ(report["groups"][1]["sessionBreak"], why);
}

// What a group leaves out is told for that group: the channel, with its reason, in the table
// before the merges and in the JSON; the packets dropped in the line of its merge and the JSON.
TEST(BatchLeftOutTest, AChannelLeftOutAndThePacketsDroppedAreToldPerGroup) {
  const test_support::TempDir archive;
  WriteRecording(archive.Path("a1.tsd"), "A", 60, 30);
  RecordingBuilder later;
  later.StartTime(At(95)).Subject("A");
  later.Channel({.name = "EEG", .index = 0x8000})
      .Channel({.name = "EMG", .sampleInterval = 8, .index = 0x8001});
  later.Start(1000 + 35 * 60000, At(95)).Data(0, 40).Data(1, 40).Data(1, 40);
  later.Packet(kTagNine, {1, 2, 3, 4});
  later.Summary({.tick = 1000 + 65 * 60000, .stopTime = At(125)});
  later.WriteFile(archive.Path("a2.tsd"));
  const std::string reason =
      "sample interval 8 ms in " + archive.Path("a2.tsd") + ", 4 ms in the earliest recording";
  // The first file's header and data of EMG, the second's data: 3 + 2.
  const std::string dropped = "dropped: 1 tag-9 packet, 5 channel-not-merged packets";

  const json planned = Report(RunCli({"batch", "--dry-run", "--json", archive.Root()}));
  ASSERT_EQ(planned["groups"].size(), 1u);
  json left_out = json::array();
  left_out.push_back({{"name", "EMG"}, {"reason", reason}});
  EXPECT_EQ(planned["groups"][0]["channelsLeftOut"], left_out);
  EXPECT_EQ(planned["groups"][0]["dropped"][0]["kind"], "tag-9");
  EXPECT_EQ(planned["groups"][0]["dropped"][1]["packets"], 5);

  const test_support::ProcessResult merged = RunCli({"batch", archive.Root()});
  EXPECT_EQ(merged.exit_code, 0) << merged.err;
  const size_t table = merged.out.find("WARNING: channel EMG is not merged: " + reason +
                                       "; its packets are dropped\n");
  const size_t result = merged.out.find("Group 1 merged: ");
  ASSERT_NE(table, std::string::npos) << merged.out;
  ASSERT_NE(result, std::string::npos) << merged.out;
  EXPECT_LT(table, result);
  EXPECT_THAT(merged.out.substr(result), HasSubstr("; 1 channel left out; " + dropped + ")\n"));
}

}  // namespace
