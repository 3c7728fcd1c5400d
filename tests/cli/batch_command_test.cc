// kormerge-cli batch on generated archives: the groups it finds and what becomes of each, the
// exit code, outputs byte for byte those of `merge`, a second run that merges nothing, and a
// batch interrupted between and during its merges.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cli/programs.h"
#include "platform/folder_of.h"
#include "samples/recording_builder.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A time on 2012-06-20 + `minutes` (the builder normalises nothing: the fields are computed).
KorTimeStamp At(int minutes) {
  return MakeTimeStamp(2012, 6, 20 + minutes / 1440, minutes / 60 % 24, minutes % 60, 0);
}

// A recording of `subject` from `start` for `length` minutes, with `packets` data packets of
// 4000 samples on each of two channels.
void WriteRecording(const std::string& path, const std::string& subject, int start, int length,
                    int packets = 2) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  RecordingBuilder builder;
  builder.StartTime(At(start)).Subject(subject);
  builder.Channel({.name = "EEG", .index = 0x8000}).Channel({.name = "EMG", .index = 0x8001});
  builder.Start(1000, At(start)).TickStamped(2000);
  for (int i = 0; i < packets; ++i) builder.Data(0, 4000, static_cast<uint16_t>(i)).Data(1, 4000);
  builder.Summary({.tick = 1000 + static_cast<uint32_t>(length) * 60000,
                   .stopTime = At(start + length),
                   .epochCount = 2,
                   .eventCount = 1});
  builder.WriteFile(path);
}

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

// An output that is not what the merge would write is never replaced, and the group says why.
TEST_F(BatchCommandTest, AnOutputThatIsNotTheMergeIsRefusedAndKept) {
  WriteRecording(In("a-p1.tsd"), "A", 60, 30);
  WriteRecording(In("a-p2.tsd"), "A", 100, 30);
  WriteRecording(In("b-p1.tsd"), "B", 60, 30);
  WriteRecording(In("b-p2.tsd"), "B", 100, 30);
  WriteRecording(In("a-p1_merged.tsd"), "A", 60, 30);  // a recording, but not their merge
  test_support::WriteText(In("b-p1_merged.tsd"), "something else");
  const test_support::ProcessResult result = RunCli({"batch", "--json", archive_.Root()});
  const json report = Report(result);

  EXPECT_EQ(result.exit_code, 1) << result.err;
  ASSERT_EQ(report["groups"].size(), 2u);
  for (const json& group : report["groups"]) {
    EXPECT_EQ(group["state"], "refused");
    EXPECT_THAT(group["reason"].get<std::string>(),
                HasSubstr("output exists: " + group["output"].get<std::string>()));
  }
  EXPECT_THAT(report["groups"][0]["reason"].get<std::string>(), HasSubstr("a merge would write"));
  EXPECT_THAT(report["groups"][1]["reason"].get<std::string>(), HasSubstr("is damaged"));
  EXPECT_EQ(test_support::ReadText(In("b-p1_merged.tsd")), "something else");
}

// A clean archive: a dry run writes nothing and plans what the run then does; with -o and -j 2
// every output goes into the folder, which is never searched, and a second run finds them merged.
TEST_F(BatchCommandTest, DryRunThenRunIntoAFolderWithTwoJobs) {
  for (int subject = 1; subject <= 4; ++subject) {
    for (int part = 1; part <= 3; ++part) {
      WriteRecording(In("subject" + std::to_string(subject) + "/p" + std::to_string(part) + ".tsd"),
                     "S" + std::to_string(subject), 60 * part, 50);
    }
  }
  const std::string outputs = archive_.Path("merged");  // inside the archive: never searched
  std::filesystem::create_directory(outputs);

  // The same names in four folders: with -o, the outputs would share one name.
  const test_support::ProcessResult shared =
      RunCli({"batch", "--json", "-o", outputs, archive_.Root()});
  EXPECT_EQ(shared.exit_code, 1);
  const json shared_report = Report(shared);  // kept: the loop reads into it
  for (const json& group : shared_report["groups"]) {
    EXPECT_EQ(group["state"], "refused");
    EXPECT_THAT(group["reason"].get<std::string>(), HasSubstr("the same name"));
  }
  EXPECT_TRUE(std::filesystem::is_empty(outputs));

  for (int subject = 1; subject <= 4; ++subject) {
    const std::string folder = In("subject" + std::to_string(subject));
    std::filesystem::rename(folder + "/p1.tsd", folder + "/s" + std::to_string(subject) + ".tsd");
  }
  const test_support::ProcessResult planned =
      RunCli({"batch", "--dry-run", "--json", "-o", outputs, archive_.Root()});
  EXPECT_EQ(planned.exit_code, 0) << planned.err;
  const json plan = Report(planned);
  EXPECT_TRUE(std::filesystem::is_empty(outputs));
  ASSERT_EQ(plan["groups"].size(), 4u);
  const test_support::ProcessResult merged =
      RunCli({"batch", "-j", "2", "-o", outputs, archive_.Root()});
  EXPECT_EQ(merged.exit_code, 0) << merged.out << merged.err;
  EXPECT_THAT(merged.out, HasSubstr("Merged 4 of 4 groups"));
  for (const json& group : plan["groups"]) {
    EXPECT_EQ(group["state"], "planned");
    EXPECT_EQ(std::filesystem::path(group["output"].get<std::string>()).parent_path(), outputs);
    EXPECT_EQ(std::filesystem::file_size(group["output"]), group["outputSize"].get<uint64_t>());
    EXPECT_TRUE(test_support::ReadText(group["output"]) == MergedByHand(group["files"]));
  }
  const test_support::ProcessResult again = RunCli({"batch", "-o", outputs, archive_.Root()});
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  EXPECT_THAT(again.out, HasSubstr("Merged 0 of 4 groups, 4 already-merged"));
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

// Waits until `path` exists; false after a minute.
bool WaitFor(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Interrupted while its second group is being merged: the first group's output is whole, the
// second's is nowhere (neither under its name nor staged), the rest were not started, and the
// next run merges them all.
TEST_F(BatchCommandTest, InterruptedBatchLeavesOnlyFinishedOutputs) {
  constexpr int kGroups = 4;
  for (int group = 1; group <= kGroups; ++group) {
    // About 16 MiB each: the merge of a group takes long enough to be interrupted.
    for (int part = 1; part <= 2; ++part) {
      WriteRecording(In("g" + std::to_string(group) + "-p" + std::to_string(part) + ".tsd"),
                     "S" + std::to_string(group), 60 * part, 50, 1000);
    }
  }
  const std::string log = scratch_.Path("batch.log");
  test_support::ChildProcess run(KORMERGE_CLI_PATH,
                                 {"batch", "--json", "--log", log, archive_.Root()});
  ASSERT_TRUE(WaitFor(In("g1-p1_merged.tsd")));
  ASSERT_TRUE(WaitFor(In("g2-p1_merged.tsd.kormerge-partial")));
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

  const test_support::ProcessResult resumed = RunCli({"batch", "--json", archive_.Root()});
  EXPECT_EQ(resumed.exit_code, 0) << resumed.err;
  EXPECT_THAT(
      StatesByFirstFile(Report(resumed)),
      ElementsAre(std::pair("g1-p1.tsd", "already-merged"), std::pair("g2-p1.tsd", "merged"),
                  std::pair("g3-p1.tsd", "merged"), std::pair("g4-p1.tsd", "merged")));
}

}  // namespace
