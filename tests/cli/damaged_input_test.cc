// An input that check calls damaged, merged: a warning per kind of damage on standard error and
// in the log, the count on the last line, exit 0; with --strict a failed merge; plan names it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/programs.h"
#include "samples/recording_builder.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class DamagedInputTest : public ::testing::Test {
 protected:
  // A recording of one segment starting at `hour`; `flip_start` flips a bit of the start
  // packet's tag, so that the segment loses its start and its summary links to nothing.
  std::string Recording(const std::string& name, int hour, bool flip_start) {
    std::filesystem::create_directories(std::filesystem::path(scratch_.Path(name)).parent_path());
    RecordingBuilder builder;
    const KorTimeStamp start = MakeTimeStamp(2012, 6, 20, hour, 0, 0);
    builder.StartTime(start).Subject("SUBJ").Channel({.name = "EEG", .index = 0x8000});
    const uint64_t start_offset = builder.Offset();
    builder.Start(0, start).Data(0, 4).Summary(
        {.tick = 60000, .stopTime = MakeTimeStamp(2012, 6, 20, hour, 1, 0)});
    std::vector<uint8_t> bytes = builder.Build();
    if (flip_start) bytes[start_offset] ^= 0x40;
    const std::string path = scratch_.Path(name);
    test_support::WriteBytes(path, bytes);
    return path;
  }

  test_support::TempDir scratch_;
};

TEST_F(DamagedInputTest, IsMergedWithAWarningOrRefusedWithStrict) {
  const std::string good = Recording("good.tsd", 9, false);
  const std::string damaged = Recording("damaged.tsd", 10, true);
  const std::string output = scratch_.Path("out.tsd");
  const std::string log = scratch_.Path("merge.log");
  const test_support::ProcessResult check = RunCli({"check", damaged});
  ASSERT_EQ(check.exit_code, 1) << check.out;

  const test_support::ProcessResult merged =
      RunCli({"merge", "-q", "--log", log, "-o", output, good, damaged});
  EXPECT_EQ(merged.exit_code, 0) << merged.err;
  const std::string warning = "WARNING: " + damaged + ": damaged: summary packet at offset ";
  EXPECT_THAT(merged.err, HasSubstr("\n" + warning));
  EXPECT_THAT(test_support::ReadText(log), HasSubstr("\n" + warning));
  EXPECT_EQ(merged.out, "Merged 2 recordings into " + output +
                            "; 1 of them is damaged (see the warnings; --strict refuses "
                            "damaged inputs); dropped: 1 unknown-tag packet\n");

  const test_support::ProcessResult plan = RunCli({"plan", "--json", good, damaged});
  EXPECT_EQ(plan.exit_code, 0) << plan.err;
  const nlohmann::json checks = nlohmann::json::parse(plan.out)["checks"];
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0]["kind"], "damaged-input");
  EXPECT_EQ(checks[0]["files"], nlohmann::json::array({damaged}));

  const std::string strict_output = scratch_.Path("strict.tsd");
  const test_support::ProcessResult strict =
      RunCli({"merge", "-q", "--strict", "-o", strict_output, good, damaged});
  EXPECT_EQ(strict.exit_code, 1) << strict.err;
  EXPECT_THAT(test_support::ReadText(strict_output),
              HasSubstr("\nFATAL ERROR: " + damaged + ": damaged: summary packet at offset "));
  const test_support::ProcessResult would =
      RunCli({"merge", "--dry-run", "--strict", "-o", scratch_.Path("never.tsd"), good, damaged});
  EXPECT_EQ(would.exit_code, 1) << would.out;
}

// A batch merges each group as merge does: the damaged input is warned about and counted on the
// group's line, in its checks and on the last line; with --strict it fails its group, whose
// partial output the next run finds as a failed merge's and merges again only when asked to.
TEST_F(DamagedInputTest, FailsItsBatchGroupWithStrictAndIsCountedWithout) {
  Recording("archive/good.tsd", 9, false);
  const std::string damaged = Recording("archive/damaged.tsd", 10, true);
  const std::string archive = scratch_.Path("archive");
  const std::string folder = scratch_.Path("outputs");
  std::filesystem::create_directories(folder);

  const test_support::ProcessResult strict =
      RunCli({"batch", "--json", "--strict", "-o", folder, archive});
  EXPECT_EQ(strict.exit_code, 1) << strict.err;
  const nlohmann::json failed = nlohmann::json::parse(strict.out)["groups"][0];
  EXPECT_EQ(failed["state"], "failed");
  EXPECT_THAT(failed["reason"].get<std::string>(), HasSubstr(damaged + ": damaged: "));
  // The failed merge's partial output is left under the group's name, as merge leaves it.
  const std::string output = failed["output"];
  const std::string partial = test_support::ReadText(output);
  const std::string line = "FATAL ERROR: " + damaged + ": damaged: summary packet at offset ";
  EXPECT_THAT(partial, HasSubstr("\n" + line));

  // The next run finds it a failed merge's output, and leaves it; a dry run with --retry-failed
  // plans the merge and leaves it too.
  const test_support::ProcessResult again = RunCli({"batch", "--json", "-o", folder, archive});
  EXPECT_EQ(again.exit_code, 1) << again.err;
  const nlohmann::json earlier = nlohmann::json::parse(again.out)["groups"][0];
  EXPECT_EQ(earlier["state"], "failed-earlier");
  EXPECT_THAT(earlier["reason"].get<std::string>(),
              HasSubstr(output + " ends with the FATAL ERROR line of a failed merge: " + damaged +
                        ": damaged: "));
  EXPECT_THAT(earlier["reason"].get<std::string>(),
              HasSubstr("(--retry-failed deletes it and merges again)"));
  const test_support::ProcessResult planned =
      RunCli({"batch", "--json", "--dry-run", "--retry-failed", "-o", folder, archive});
  EXPECT_EQ(planned.exit_code, 0) << planned.err;
  EXPECT_EQ(nlohmann::json::parse(planned.out)["groups"][0]["state"], "planned");
  EXPECT_TRUE(test_support::ReadText(output) == partial);

  const test_support::ProcessResult retried =
      RunCli({"batch", "--retry-failed", "-o", folder, archive});
  EXPECT_EQ(retried.exit_code, 0) << retried.err;
  EXPECT_THAT(retried.out, HasSubstr("Group 1 merged: " + output + " (2 recordings, " +
                                     std::to_string(std::filesystem::file_size(output)) +
                                     " bytes; dropped: 1 unknown-tag packet); 1 of them is "
                                     "damaged (see the warnings; --strict refuses damaged "
                                     "inputs)\n"));
  EXPECT_THAT(retried.out, HasSubstr("; 1 of the inputs is damaged (see the warnings; --strict "
                                     "refuses damaged inputs)\n"));
  EXPECT_THAT(retried.err, HasSubstr("WARNING: " + damaged + ": damaged: "));
  // The warning names its file once, as merge prints it.
  EXPECT_THAT(retried.err, Not(HasSubstr(damaged + ": WARNING: " + damaged)));
  EXPECT_EQ(RunCli({"check", output}).exit_code, 0);

  // Merged now, the group's checks name the damaged input, as plan names it.
  const std::string lenient_folder = scratch_.Path("lenient");
  std::filesystem::create_directories(lenient_folder);
  const nlohmann::json merged = nlohmann::json::parse(
      RunCli({"batch", "--json", "-o", lenient_folder, archive}).out)["groups"][0];
  EXPECT_EQ(merged["state"], "merged");
  ASSERT_EQ(merged["checks"].size(), 1u);
  EXPECT_EQ(merged["checks"][0]["kind"], "damaged-input");
  EXPECT_EQ(merged["checks"][0]["files"], nlohmann::json::array({damaged}));
}

}  // namespace
