// End to end: `kormerge-cli check` on sample recordings, their merge, damaged and unreadable
// files: the verdict line, the exit codes and the JSON.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/programs.h"
#include "cli/sample_suite.h"
#include "samples/recording_builder.h"
#include "support/files.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using CheckCommandTest = SampleSuite<11>;

// A recording whose packet at offset 524 claims 3 bytes.
std::string WriteDamaged(const std::string& path) {
  // The packet's declared size of 3 is below the 4 to 16384 bytes that check accepts, so check
  // reports packet-size damage at that packet while the start and summary around it stay well
  // formed.
  RecordingBuilder().Start(0, {}).PacketWithSize(0x8000, 3, {}).Summary({}).WriteFile(path);
  return path;
}

// Remarks never fail a file: two parts and their merge each carry remarks, yet the exit code stays
// 0 and standard error stays empty.
TEST_F(CheckCommandTest, SamplesAndTheirMergeHaveNoDamage) {
  const std::string merged = scratch_.Path("merged.tsd");
  // The merge must succeed before anything is checked, so a failure stops the test here.
  ASSERT_EQ(RunCli({"merge", "-q", "-o", merged, Part(1), Part(2), Part(3)}).exit_code, 0);

  // Reports are printed in argument order; the first starts the output and each later one follows
  // a blank line, which the "\n\n" prefixes below rely on.
  const test_support::ProcessResult result = RunCli({"check", Part(1), Part(2), merged});

  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(result.err, "");
  // The file size is read from disk rather than written out, so the expected text follows the
  // sample file.
  EXPECT_THAT(result.out, StartsWith(Part(1) + ": no damage, 2 remarks\nFile size:\t" +
                                     std::to_string(std::filesystem::file_size(Part(1))) +
                                     " bytes\nSegments:\t1\n  1\tstart 2012-06-20 "));
  EXPECT_THAT(result.out, HasSubstr("\n\n" + Part(2) + ": no damage, 2 remarks\n"));
  // The merge collects one more remark than either part.
  EXPECT_THAT(result.out, HasSubstr("\n\n" + merged + ": no damage, 3 remarks\n"));
  EXPECT_THAT(result.out, HasSubstr("\nPackets:\t"));
  EXPECT_THAT(result.out, HasSubstr(" 2 start, 2 summary, 2 versioned (tags 6, 7), 2 FILTER, 2 "
                                    "TABLE\nDamage:\t0\n"));
  // Each remark is listed under its count as rule name, a tab, then the message with the packet
  // offset.
  EXPECT_THAT(result.out, HasSubstr("\nDamage:\t0\nRemarks:\t2\n  before-first-start\tpacket at "
                                    "offset 1024 (tag 0x0006) comes before the first start "
                                    "packet\n"));
  EXPECT_THAT(result.out, HasSubstr("\n  counts-decrease\tsummary packet at offset "));
}

// The exit code is that of the worst file: 0 when every file is fine, 1 when any is damaged, 2
// when any cannot be read or no file is given.
TEST_F(CheckCommandTest, ExitCodeTellsTheWorstFile) {
  const std::string damaged = WriteDamaged(scratch_.Path("damaged.tsd"));
  const std::string missing = scratch_.Path("missing.tsd");
  const std::string damage_line = damaged +
                                  ": DAMAGED: packet at offset 536 has an impossible size of 3 "
                                  "bytes (a packet holds 4 to 16384 bytes)\n";

  const test_support::ProcessResult one_damaged = RunCli({"check", Part(1), damaged});
  EXPECT_EQ(one_damaged.exit_code, 1);
  EXPECT_THAT(one_damaged.out, HasSubstr("\n\n" + damage_line + "File size:\t"));
  EXPECT_THAT(one_damaged.out, HasSubstr("\nDamage:\t1\n  packet-size\tpacket at offset 536 "));
  EXPECT_EQ(one_damaged.err, "");

  // Unreadable outranks damaged: the missing file still gets a verdict line on standard output,
  // while the reason goes to standard error.
  const test_support::ProcessResult unreadable = RunCli({"check", damaged, missing});
  EXPECT_EQ(unreadable.exit_code, 2);
  EXPECT_THAT(unreadable.out, HasSubstr("\n\n" + missing + ": cannot be read\n"));
  EXPECT_EQ(unreadable.err, missing + " was not found.\n");

  EXPECT_EQ(RunCli({"check"}).exit_code, 2);
}

// Half of Part(2) ends early, so the merge stops with exit 1 and leaves an output whose last line
// is the FATAL ERROR trailer; check must call that output damaged and quote the trailer.
TEST_F(CheckCommandTest, FailedMergeOutputIsDamageWithItsTrailer) {
  std::vector<uint8_t> cut = test_support::ReadBytes(Part(2));
  cut.resize(cut.size() / 2);
  const std::string cut_path = scratch_.Path("cut.tsd");
  test_support::WriteBytes(cut_path, cut);
  const std::string output = scratch_.Path("failed.tsd");
  ASSERT_EQ(RunCli({"merge", "-q", "--raw", "--channels", "EMG", "-o", output, Part(1), cut_path})
                .exit_code,
            1);

  const test_support::ProcessResult result = RunCli({"check", output});

  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.out, StartsWith(output + ": DAMAGED: at offset "));
  EXPECT_THAT(result.out, HasSubstr(" it ends with the FATAL ERROR line of a failed merge: " +
                                    cut_path + ": unexpected end of file"));
}

TEST_F(CheckCommandTest, ControlCharactersFromTheFileAreEscaped) {
  std::vector<uint8_t> bytes = test_support::ReadBytes(Part(1));
  // The appended trailer carries an escape sequence and a tab, which check must not pass through
  // raw to the terminal.
  const std::string trailer = "\nFATAL ERROR: a\x1b[2J\tb\n";
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  const std::string path = scratch_.Path("escape.tsd");
  test_support::WriteBytes(path, bytes);

  const test_support::ProcessResult result = RunCli({"check", path});

  EXPECT_EQ(result.exit_code, 1);
  // Control bytes are printed as \x1b and \t escapes.
  EXPECT_THAT(result.out, HasSubstr("of a failed merge: a\\x1b[2J\\tb\n"));
  // No raw escape byte may appear anywhere in the output, not just in the quoted trailer.
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

// With --json the output is one array holding an object per file in argument order, the unreadable
// file included.
TEST_F(CheckCommandTest, JsonDescribesEveryFile) {
  const std::string damaged = WriteDamaged(scratch_.Path("damaged.tsd"));
  const std::string missing = scratch_.Path("missing.tsd");

  const test_support::ProcessResult result = RunCli({"check", "--json", Part(2), damaged, missing});

  EXPECT_EQ(result.exit_code, 2);
  const json files = json::parse(result.out);
  ASSERT_EQ(files.size(), 3u);
  const json& ok = files[0];
  EXPECT_EQ(ok["path"], Part(2));
  EXPECT_EQ(ok["verdict"], "ok");
  EXPECT_EQ(ok["fileSize"], std::filesystem::file_size(Part(2)));
  // firstDamage is null when the file has no damage.
  EXPECT_EQ(ok["firstDamage"], nullptr);
  EXPECT_EQ(ok["damageCount"], 0);
  EXPECT_EQ(ok["remarkCount"], 2);
  EXPECT_EQ(ok["segmentCount"], 2);
  ASSERT_EQ(ok["segments"].size(), 2u);
  // Every segment field must be present; segment 1 is the one checked here.
  for (const char* key : {"startOffset", "startTime", "startTick", "stopOffset", "stopTime",
                          "stopTick", "epochs", "events", "aux"}) {
    EXPECT_TRUE(ok["segments"][1].contains(key)) << key;
  }
  EXPECT_THAT(ok["segments"][0]["startTime"].get<std::string>(), StartsWith("2012-06-20 "));
  EXPECT_EQ(ok["packets"]["start"], 2);
  EXPECT_EQ(ok["packets"]["channelHeaders"], 8);
  // ruleCounts maps each rule name to how often it fired.
  EXPECT_EQ(ok["ruleCounts"], json({{"before-first-start", 2}}));
  EXPECT_EQ(ok["findings"][0],
            json({{"severity", "remark"},
                  {"rule", "before-first-start"},
                  {"offset", 1024},
                  {"message",
                   "packet at offset 1024 (tag 0x0006) comes before the first start "
                   "packet"}}));

  EXPECT_EQ(files[1]["verdict"], "damaged");
  EXPECT_EQ(files[1]["firstDamage"]["rule"], "packet-size");
  EXPECT_EQ(files[1]["firstDamage"]["offset"], 536);
  // A copy, because erasing the schema key must not change files.
  json unreadable = files[2];
  unreadable.erase("schema");  // its version is held to the schema (JsonReports.*)
  EXPECT_EQ(
      unreadable,
      json({{"path", missing}, {"verdict", "unreadable"}, {"error", missing + " was not found."}}));
}

// As for every command: exit 1, and one line that says why.
TEST_F(CheckCommandTest, AnUnwritableStandardOutputIsAFailure) {
#ifdef _WIN32
  GTEST_SKIP() << "closes and fills standard output through a POSIX shell (Windows has no "
                  "/dev/full)";
#endif
  // Standard output is made unwritable two ways: /dev/full fails every write, and >&- closes the
  // descriptor.
  for (const std::string redirect : {">/dev/full", ">&-"}) {
    const test_support::ProcessResult result = test_support::RunProcess(
        "/bin/sh", {"-c", "exec \"$0\" check \"$1\" " + redirect, KORMERGE_CLI_PATH, Part(1)});
    EXPECT_EQ(result.exit_code, 1) << redirect;
    EXPECT_THAT(result.err, HasSubstr("kormerge-cli: cannot write to standard output: "));
    // Exactly one newline means the failure is reported once, as a single line.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

}  // namespace
