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

// A batch merges each group as merge does: the damaged input is warned about, or with --strict
// fails its group.
TEST_F(DamagedInputTest, FailsItsBatchGroupWithStrict) {
  Recording("archive/good.tsd", 9, false);
  const std::string damaged = Recording("archive/damaged.tsd", 10, true);
  const std::string archive = scratch_.Path("archive");

  // Each run writes into a folder of its own: a failed merge's output stays, and is refused.
  const std::string strict_folder = scratch_.Path("strict");
  const std::string lenient_folder = scratch_.Path("lenient");
  std::filesystem::create_directories(strict_folder);
  std::filesystem::create_directories(lenient_folder);

  const test_support::ProcessResult strict =
      RunCli({"batch", "--json", "--strict", "-o", strict_folder, archive});
  EXPECT_EQ(strict.exit_code, 1) << strict.err;
  const nlohmann::json failed = nlohmann::json::parse(strict.out)["groups"][0];
  EXPECT_EQ(failed["state"], "failed");
  EXPECT_THAT(failed["reason"].get<std::string>(), HasSubstr(damaged + ": damaged: "));
  // The failed merge's partial output is left under the group's name, as merge leaves it; a
  // batch never replaces it, so a person removes it before the next run.
  const std::string output = failed["output"];
  EXPECT_THAT(test_support::ReadText(output), HasSubstr("\nFATAL ERROR: "));
  std::filesystem::remove(output);

  const test_support::ProcessResult lenient =
      RunCli({"batch", "--json", "-o", lenient_folder, archive});
  EXPECT_EQ(lenient.exit_code, 0) << lenient.err;
  EXPECT_EQ(nlohmann::json::parse(lenient.out)["groups"][0]["state"], "merged");
  EXPECT_THAT(lenient.err, HasSubstr("WARNING: " + damaged + ": damaged: "));
  // The warning names its file once, as merge prints it.
  EXPECT_THAT(lenient.err, Not(HasSubstr(damaged + ": WARNING: " + damaged)));
}

}  // namespace
