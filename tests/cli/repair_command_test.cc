// End to end: `kormerge-cli repair` on a sample recording cut short, as `check` and `info` offer
// it; its text, JSON and dry run; and the files it refuses, leaving every file as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/programs.h"
#include "cli/sample_suite.h"
#include "platform/native_path.h"
#include "samples/recording_builder.h"
#include "support/files.h"

namespace {

using nlohmann::json;
using test_support::ReadBytes;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Every test here uses Part(n) and the scratch_ folder from SampleSuite.
class RepairCommandTest : public SampleSuite<19> {
 protected:
  // Part(2) cut 300 bytes into its second half, as a dead battery leaves it.
  std::string WriteCut(const std::string& name) {
    std::vector<uint8_t> bytes = ReadBytes(Part(2));
    // Half the size plus 300 bytes: a 10000-byte part keeps 5300 bytes, well past its channel
    // headers.
    bytes.resize(bytes.size() / 2 + 300);
    const std::string path = scratch_.Path(name);
    test_support::WriteBytes(path, bytes);
    return path;
  }
};

// One cut file goes through check, check --json, info, a dry run, the repair and a merge of the
// result, and every step must agree on the kept byte count.
TEST_F(RepairCommandTest, CheckOffersTheRepairThatThenMergesWithTheNextRecording) {
  const std::string cut = WriteCut("night.tsd");
  const std::string repaired = scratch_.Path("night_repaired.tsd");
  // The size of the cut file, which each report below gives as the total.
  const uint64_t size = std::filesystem::file_size(cut);

  const test_support::ProcessResult checked = RunCli({"check", cut});
  // check exits 1 for a file it finds cut short but repairable.
  EXPECT_EQ(checked.exit_code, 1);
  const std::string prefix =
      "repairable: kormerge-cli repair " + cut + " -o " + repaired + " keeps ";
  ASSERT_THAT(checked.out, HasSubstr("\n" + prefix));
  // The hint runs from the prefix to the end of the output. The kept count is the number right
  // after the prefix, and stoull stops reading at the space that follows it.
  const std::string hint = checked.out.substr(checked.out.find(prefix));
  EXPECT_THAT(hint, EndsWith(" of " + std::to_string(size) + " bytes\n"));
  const uint64_t kept = std::stoull(hint.substr(prefix.size()));

  const json check_json = json::parse(RunCli({"check", "--json", cut}).out);
  // The JSON gives the same command, output name and byte counts as the text hint.
  EXPECT_EQ(check_json[0]["repairable"],
            json({{"command", "kormerge-cli repair " + cut + " -o " + repaired},
                  {"output", repaired},
                  {"keptBytes", kept},
                  {"fileSize", size}}));

  const test_support::ProcessResult info = RunCli({"info", cut});
  // info fails with exit code 2 and prints the same hint line after its own error.
  EXPECT_EQ(info.exit_code, 2);
  EXPECT_EQ(info.err, cut + ": Failed to read Summary information at end of file\n" + hint);

  const test_support::ProcessResult dry = RunCli({"repair", "--dry-run", cut, "-o", repaired});
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_THAT(dry.out, StartsWith(cut + ": cut short: the packet at offset " +
                                  std::to_string(kept) + " is cut off"));
  EXPECT_THAT(dry.out, HasSubstr("\nKept:\t" + std::to_string(kept) + " of " +
                                 std::to_string(size) + " bytes ("));
  EXPECT_THAT(
      dry.out,
      HasSubstr("\nSegments kept whole:\t0\nClosed by the repair:\tsegment 1, start 2012-06-20 "));
  EXPECT_THAT(dry.out, HasSubstr("\nCounts:\t0 epochs, 0 events, 0 aux"));
  // The repair adds 64 bytes to what it keeps, so a kept 5000 gives a 5064-byte output.
  EXPECT_THAT(dry.out, EndsWith("\nWould write:\t" + repaired + ", " + std::to_string(kept + 64) +
                                " bytes (--dry-run: nothing written)\n"));
  // A dry run must not create the output.
  EXPECT_FALSE(std::filesystem::exists(repaired));

  const test_support::ProcessResult done = RunCli({"repair", cut, "-o", repaired});
  EXPECT_EQ(done.exit_code, 0) << done.err;
  EXPECT_EQ(done.err, "");
  EXPECT_THAT(done.out, EndsWith("\nRepaired:\t" + repaired + ", " + std::to_string(kept + 64) +
                                 " bytes, checked and on disk\n"));
  const std::vector<uint8_t> original = ReadBytes(cut);
  const std::vector<uint8_t> written = ReadBytes(repaired);
  ASSERT_EQ(written.size(), kept + 64);
  // The repaired file starts with exactly the kept bytes of the cut one, and the cut file keeps
  // its size.
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(kept),
                         written.begin()));
  EXPECT_EQ(original.size(), size);
  EXPECT_EQ(RunCli({"check", repaired}).exit_code, 0);
  EXPECT_EQ(RunCli({"info", repaired}).exit_code, 0);
  // The repaired file then merges with the recording that followed it, and the merged output
  // checks clean.
  const test_support::ProcessResult merged =
      RunCli({"merge", "-q", "-o", scratch_.Path("merged.tsd"), repaired, Part(3)});
  EXPECT_EQ(merged.exit_code, 0) << merged.err;
  EXPECT_EQ(RunCli({"check", scratch_.Path("merged.tsd")}).exit_code, 0);

  // The name it offered is taken now: the command it offers next must still be one that works.
  const std::string next = scratch_.Path("night_repaired-2.tsd");
  EXPECT_THAT(RunCli({"check", cut}).out,
              HasSubstr("\nrepairable: kormerge-cli repair " + cut + " -o " + next + " keeps "));
  EXPECT_EQ(RunCli({"repair", cut, "-o", next}).exit_code, 0);
}

TEST_F(RepairCommandTest, JsonTellsWhatIsKeptAndAdded) {
  const std::string cut = WriteCut("cut.tsd");
  const std::string output = scratch_.Path("out.tsd");

  const test_support::ProcessResult result = RunCli({"repair", "--json", cut, "-o", output});

  EXPECT_EQ(result.exit_code, 0) << result.err;
  const json report = json::parse(result.out);
  EXPECT_EQ(report["path"], cut);
  EXPECT_EQ(report["verdict"], "repairable");
  EXPECT_THAT(report["reason"].get<std::string>(), HasSubstr("is cut off"));
  EXPECT_EQ(report["fileSize"], std::filesystem::file_size(cut));
  // Kept and cut bytes split the file with nothing left over.
  EXPECT_EQ(report["keptBytes"].get<uint64_t>() + report["cutBytes"].get<uint64_t>(),
            std::filesystem::file_size(cut));
  EXPECT_EQ(report["salvagePoint"], report["keptBytes"]);
  EXPECT_EQ(report["segmentsKeptWhole"], 0);
  EXPECT_THAT(report["closedSegment"]["startTime"].get<std::string>(), StartsWith("2012-06-20 "));
  // The cut leaves no usable summary, so the counts are unknown, as the zero counts of the dry-run
  // text also show.
  EXPECT_EQ(report["countsKnown"], false);
  EXPECT_EQ(report["outputSize"], std::filesystem::file_size(output));
  EXPECT_EQ(report["written"], true);
  EXPECT_EQ(report["dryRun"], false);
  EXPECT_EQ(report["error"], nullptr);
}

// A last summary packet that cannot end its segment still gives the added one what it holds,
// and the JSON says which of it.
TEST_F(RepairCommandTest, JsonSaysWhatTheAddedSummaryTakesFromTheSegmentsOwn) {
  // One segment that starts at tick 1000, with an event at tick 2000, then a summary at tick 9000
  // that carries its own stop time and counts.
  RecordingBuilder builder;
  builder.Channel({.name = "EEG"})
      .Start(1000, MakeTimeStamp(2012, 6, 20, 23, 59, 30))
      .Data(0, 30)
      .TickStamped(2000);
  // The offset where the summary packet begins. Each row keeps the file up to here plus some of
  // the summary.
  const size_t at = builder.Offset();
  builder.Summary({.tick = 9000,
                   .stopTime = MakeTimeStamp(2012, 6, 21, 0, 0, 7),
                   .epochCount = 4,
                   .eventCount = 5,
                   .auxCount = 6});
  const std::vector<uint8_t> whole = builder.Build();
  // kept_from_summary lists the summary fields that the added summary takes over.
  struct {
    const char* name;
    size_t kept_of_summary;  // its bytes left in the file
    bool wrong_signature;
    json kept_from_summary;
    bool counts_known;
  } const rows[] = {
      {"whole, its signature wrong", 64, true, {"tick", "stopTime", "counts"}, true},
      {"cut after its stop time", 15, false, {"tick", "stopTime"}, false},
      {"cut inside its stop time", 14, false, json::array(), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> bytes = whole;
    // Keeping 15 bytes leaves the stop time whole and keeping 14 cuts into it, so the stop time's
    // last byte is at offset at + 14.
    bytes.resize(at + row.kept_of_summary);
    // In the row that keeps the whole summary, one bit of its last byte is flipped; the row name
    // calls this a wrong signature.
    if (row.wrong_signature) bytes.back() ^= 0x20;
    const std::string path = scratch_.Path(std::string(row.name) + ".tsd");
    test_support::WriteBytes(path, bytes);

    const test_support::ProcessResult result =
        RunCli({"repair", "--json", "--dry-run", path, "-o", path + ".out"});

    EXPECT_EQ(result.exit_code, 0) << result.err;
    const json report = json::parse(result.out);
    // However much of the summary is left, the repair keeps the file only up to the summary's
    // start.
    EXPECT_EQ(report["salvagePoint"], at);
    EXPECT_EQ(report["closedSegment"]["keptFromSummary"], row.kept_from_summary);
    EXPECT_EQ(report["countsKnown"], row.counts_known);
    // When the tick and stop time are taken over, the closed segment stops where the summary said.
    if (!row.kept_from_summary.empty()) {
      EXPECT_EQ(report["closedSegment"]["stopTick"], 9000);
      EXPECT_EQ(report["closedSegment"]["stopTime"], "2012-06-21 00:00:07");
    }
  }
}

// A row: the files it makes beside the cut recording, the arguments after "repair", and what
// must come of them.
struct Refusal {
  const char* name;
  // Given the cut recording, a sound one and another that exists.
  std::function<std::vector<std::string>(const std::string& cut, const std::string& sound,
                                         const std::string& existing)>
      arguments;
  // The same exit code is expected with and without --json.
  int exit_code;
  const char* text;  // in standard output or standard error
  // In the `error` of the JSON object; "": no error; null: no JSON (the command line is wrong).
  const char* json_error;
};

using Arguments = std::vector<std::string>;

// One whole segment, then a start packet whose link names no summary packet, cut after it.
std::string WriteDamagedBeforeItsEnd(const std::string& path) {
  RecordingBuilder builder;
  builder.Channel({.name = "EEG"}).Start(0, {}).Data(0, 10).Summary({});
  // Offset of the second start packet, taken before it is added.
  const uint64_t start = builder.Offset();
  builder.Start(10, {}).Data(0, 10).Data(0, 10);
  std::vector<uint8_t> bytes = builder.Build();
  // Flipping bit 0x40 of its link to the previous summary leaves it naming no summary packet. The
  // file is then damaged before its end, not merely cut short.
  bytes[start + StartPacketView::kPreviousSummaryOffsetOffset] ^= 0x40;
  // Dropping the last 5 bytes also cuts the file short.
  bytes.resize(bytes.size() - 5);
  test_support::WriteBytes(path, bytes);
  return path;
}

// Each row makes any extra files under the cut recording's name inside scratch_, so the cleanup
// after each pass removes them.
const Refusal kRefusals[] = {
    {"a sound recording",
     [](const std::string& cut, const std::string& sound, const std::string&) {
       return Arguments{sound, "-o", cut + ".out"};
     },
     0, "nothing to repair", ""},
    {"the recording itself as output",
     [](const std::string& cut, const std::string&, const std::string&) {
       return Arguments{cut, "-o", cut};
     },
     1, "output file is the recording to repair", "output file is the recording to repair"},
    {"a link to the recording as output",
     [](const std::string& cut, const std::string&, const std::string&) {
       // Where no symbolic link can be made, a hard link is the same file by another name.
       if (!test_support::MakeSymbolicLink(cut, cut + ".link")) {
         std::filesystem::create_hard_link(platform::NativePath(cut),
                                           platform::NativePath(cut + ".link"));
       }
       return Arguments{cut, "-o", cut + ".link"};
     },
     1, "output file is the recording to repair", "output file is the recording to repair"},
    {"an existing output",
     [](const std::string& cut, const std::string&, const std::string& existing) {
       return Arguments{cut, "-o", existing};
     },
     1, "output file already exists", "output file already exists"},
    {"a missing recording",
     [](const std::string& cut, const std::string&, const std::string&) {
       return Arguments{cut + ".missing", "-o", cut + ".out"};
     },
     2, "was not found", "was not found"},
    {"an output in a missing folder",
     [](const std::string& cut, const std::string&, const std::string&) {
       return Arguments{cut, "-o", cut + ".missing/out.tsd"};
     },
     1, "output folder does not exist", "output folder does not exist"},
    {"an empty output name",
     [](const std::string& cut, const std::string&, const std::string&) {
       return Arguments{cut, "-o", ""};
     },
     2, "output file name is empty", "output file name is empty"},
    {"no output",
     [](const std::string& cut, const std::string&, const std::string&) { return Arguments{cut}; },
     2, "--output is required", nullptr},
    {"cut in its channel headers",
     [](const std::string& cut, const std::string&, const std::string&) {
       std::vector<uint8_t> bytes = ReadBytes(cut);
       // 700 bytes end inside the channel headers. The expected text places the cut in header 3 of
       // 8.
       bytes.resize(700);
       test_support::WriteBytes(cut + ".head", bytes);
       return Arguments{cut + ".head", "-o", cut + ".out"};
     },
     1, "cannot be repaired: channel header 3 of 8", "channel header 3 of 8"},
    {"damaged before its end",
     [](const std::string& cut, const std::string&, const std::string&) {
       return Arguments{WriteDamagedBeforeItsEnd(cut + ".bad"), "-o", cut + ".out"};
     },
     1, "not repaired: damaged at offset 688", "start packet at offset 688"},
};

// Sorted so that two listings of the same folder compare equal, whatever order the iterator
// yields.
std::vector<std::filesystem::path> FilesIn(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry);
  std::sort(files.begin(), files.end());
  return files;
}

// Each refusal as text and as JSON: a script that asked for JSON gets its object, with the
// error, whatever stops the repair (but a command line that names no output).
TEST_F(RepairCommandTest, RefusesWithoutTouchingAnyFile) {
  // Each row runs twice, once as text and once with --json.
  for (const Refusal& row : kRefusals) {
    for (const bool as_json : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (as_json ? ", --json" : ""));
      // A fresh cut recording for each pass, because the previous pass ends by removing everything
      // in scratch_.
      const std::string cut = WriteCut("cut.tsd");
      Arguments arguments = {"repair"};
      if (as_json) arguments.push_back("--json");
      for (const std::string& argument : row.arguments(cut, Part(1), Part(3))) {
        arguments.push_back(argument);
      }
      // The listing and bytes taken here must match afterwards: no row may create, remove or
      // change a file, even the one that exits 0.
      const std::vector<std::filesystem::path> before = FilesIn(scratch_.Root());
      const std::vector<uint8_t> cut_bytes = ReadBytes(cut);
      const std::vector<uint8_t> existing = ReadBytes(Part(3));

      const test_support::ProcessResult result = RunCli(arguments);

      EXPECT_EQ(result.exit_code, row.exit_code) << result.out << result.err;
      EXPECT_EQ(FilesIn(scratch_.Root()), before);
      EXPECT_EQ(ReadBytes(cut), cut_bytes);
      EXPECT_EQ(ReadBytes(Part(3)), existing);
      // Text runs, and the row with no output whose JSON never comes, look for the text in either
      // stream.
      if (!as_json || row.json_error == nullptr) {
        EXPECT_THAT(result.out + result.err, HasSubstr(row.text));
      } else {
        ASSERT_TRUE(json::accept(result.out)) << result.out << result.err;
        const json report = json::parse(result.out);
        EXPECT_EQ(report["written"], false);
        // An empty json_error means the JSON must report a null error, as for the sound recording.
        if (*row.json_error == '\0') {
          EXPECT_EQ(report["error"], nullptr);
        } else {
          ASSERT_TRUE(report["error"].is_string()) << result.out;
          EXPECT_THAT(report["error"].get<std::string>(), HasSubstr(row.json_error));
        }
      }
      // Emptying scratch_ lets the next pass's before-listing hold only that pass's own files.
      for (const auto& path : FilesIn(scratch_.Root())) std::filesystem::remove_all(path);
    }
  }
}

}  // namespace
