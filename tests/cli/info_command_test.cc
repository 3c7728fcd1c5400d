/*
 * Tests the `info` command of kormerge-cli in its text and JSON forms, and the exit codes of the
 * usage errors. The fixture pins the time zone so that the tool and the test render times alike.
 * `ExpectedText` loads the same files in this process and renders them with
 * `RecordingDetailsText`, so the text tests compare the tool's output against the library's own
 * rendering rather than against a hand-written copy. JSON output is parsed with nlohmann::json and
 * checked field by field against a `LoadedRecording` of each file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/programs.h"
#include "cli/sample_suite.h"
#include "platform/local_time.h"
#include "recording/recording_details.h"
#include "recording/recording_set.h"
#include "recording/time_stamp.h"
#include "samples/recording_builder.h"
#include "support/scoped_time_zone.h"
#include "support/temp_dir.h"
#include "version/version.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// The texts name the time zone: the tool and the expected texts both read it in UTC, whatever
// the environment the tests were started in. (Windows gives a program the system's zone, not
// its parent's: there both read that one.)
class InfoTest : public SampleSuite<7> {
 protected:
#ifndef _WIN32
  // As a member, it is set when the fixture is built, before `SetUp`, and kept until the fixture
  // is destroyed, so it covers every `RunCli` of a test as well as the `LocalTimeZoneName` call in
  // `ExpectedText`.
  test_support::ScopedTimeZone utc_{"UTC"};
#endif
};

// The text that `info paths...` should print: each loaded path in the order given, then its
// details with marks from the selection over all of them.
std::string ExpectedText(const std::vector<std::string>& paths) {
  // Loading by start time gives the same selection, and so the same merge marks, that the tool
  // computes over all its arguments; `set.recordings` may come out in another order than `paths`,
  // hence the search below.
  RecordingSet set = LoadRecordingSet(paths, MergeOrder::kByStartTime);
  std::string text;
  for (const std::string& path : paths) {
    for (const auto& recording : set.recordings) {
      // A path that failed to load has no recording and adds nothing to the text; the failure test
      // relies on this with `ExpectedText({Part(1)})`.
      if (recording->FilePath() != path) continue;
      // A blank line separates one file's block from the next.
      if (!text.empty()) text += "\n";
      text += path + "\n" + RecordingDetailsText(*recording, set.selection, "\n");
      break;
    }
  }
  // The time zone line comes once, after the last file; if nothing loaded, the text stays empty
  // with no time zone line.
  return text.empty() ? text : text + "\nTime zone:\t" + platform::LocalTimeZoneName() + "\n";
}

TEST_F(InfoTest, DescribesEachFileInTheOrderGiven) {
  const std::vector<std::string> paths = {Part(3), Part(1), Part(2)};
  std::vector<std::string> arguments = {"info"};
  arguments.insert(arguments.end(), paths.begin(), paths.end());
  const test_support::ProcessResult result = RunCli(arguments);

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, ExpectedText(paths));
  // `rfind(..., 0) == 0` checks that the output begins with the first path given, Part(3),
  // followed by its file size.
  EXPECT_EQ(result.out.rfind(Part(3) + "\nFile size:\t" +
                                 std::to_string(std::filesystem::file_size(Part(3))) + " bytes\n",
                             0),
            0u);
  EXPECT_THAT(result.out, HasSubstr("\n\n" + Part(1) + "\nFile size:\t"));
  EXPECT_THAT(result.out, HasSubstr("Subject ID:\tsubject01\nStarted at:\t2012-06-20 "));
  EXPECT_THAT(result.out, HasSubstr("#epochs:\t2\n\n00\tEEG-C3\tuV\t@   250Hz\t\n"));
  EXPECT_THAT(result.out, HasSubstr("\n04\tEMG\tuV\t@   500Hz\t\n"));
  EXPECT_THAT(result.out, HasSubstr("\n06\tTEMP\tdegC\t@     1Hz\t\n"));
  // SPARE is the one inactive channel, so it is the one marked as not merged.
  EXPECT_THAT(result.out, HasSubstr("\n07\tSPARE\t\t@   250Hz\t (NOT MERGED)\n"));
  // Lines end with '\n' alone, on every platform.
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
}

// Marks come from all files in start-time order, not from the order given: "late" is given
// first, but "early" is the earliest, so Z (only in "late") is not merged, and X disagrees.
TEST_F(InfoTest, MergeMarksComeFromAllFilesByStartTime) {
  const std::string early = scratch_.Path("early.tsd");
  const std::string late = scratch_.Path("late.tsd");
  // X has interval 4 here but 8 in "late", so the files disagree on it; Y is alike in both; Z,
  // index 0x8002, exists only in "late".
  RecordingBuilder()
      .StartTime(MakeTimeStamp(2012, 6, 20, 9, 0, 0))
      .Channel({"X", "uV", 4, 0x8000})
      .Channel({"Y", "uV", 4, 0x8001})
      .Summary({})
      .WriteFile(early);
  RecordingBuilder()
      .StartTime(MakeTimeStamp(2012, 6, 20, 10, 0, 0))
      .Channel({"Z", "uV", 4, 0x8002})
      .Channel({"X", "uV", 8, 0x8000})
      .Channel({"Y", "uV", 4, 0x8001})
      .Summary({})
      .WriteFile(late);

  const test_support::ProcessResult both = RunCli({"info", late, early});
  EXPECT_EQ(both.exit_code, 0);
  // The blocks still follow the order given, so "late" comes first even though its marks are
  // computed from "early" onward.
  EXPECT_EQ(both.out.find(late), 0u);
  EXPECT_THAT(both.out,
              HasSubstr("\n00\tZ\tuV\t@   250Hz\t (NOT MERGED)\n01\tX\tuV\t@   125Hz\t (NOT "
                        "MERGED)\n02\tY\tuV\t@   250Hz\t\n\n" +
                        early));
  EXPECT_THAT(both.out,
              HasSubstr("\n00\tX\tuV\t@   250Hz\t (NOT MERGED)\n01\tY\tuV\t@   250Hz\t\n"));

  const json described = json::parse(RunCli({"info", "--json", late, early}).out);
  EXPECT_EQ(described[0]["channels"][0]["merged"], false);  // Z
  EXPECT_EQ(described[0]["channels"][2]["merged"], true);   // Y
  EXPECT_EQ(described[1]["channels"][0]["merged"], false);  // X

  // Alone, the earliest file's X is merged.
  EXPECT_THAT(RunCli({"info", early}).out, HasSubstr("\n00\tX\tuV\t@   250Hz\t\n"));
}

TEST_F(InfoTest, JsonDescribesEveryFile) {
  const test_support::ProcessResult result = RunCli({"info", "--json", Part(2), Part(1), Part(3)});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const json described = json::parse(result.out);
  ASSERT_TRUE(described.is_array());
  ASSERT_EQ(described.size(), 3u);

  const std::vector<std::string> names = {"EEG-C3", "EEG-C4", "EOG-L", "EOG-R",
                                          "EMG",    "ECG",    "TEMP",  "SPARE"};
  // The rate is 1000 divided by the sample interval: 4 gives 250 Hz, 2 gives 500 Hz and 1000 gives
  // 1 Hz.
  const std::vector<int> intervals = {4, 4, 4, 4, 2, 4, 1000, 4};
  const std::vector<double> rates = {250, 250, 250, 250, 500, 250, 1, 250};
  const std::vector<int> order = {2, 1, 3};
  // `order` mirrors the arguments Part(2), Part(1), Part(3): the JSON array keeps the order given.
  for (size_t f = 0; f < described.size(); ++f) {
    SCOPED_TRACE(f);
    const json& file = described[f];
    const std::string path = Part(order[f]);
    LoadedRecording recording;
    ASSERT_TRUE(recording.Load(path));
    EXPECT_EQ(file["path"], path);
    EXPECT_EQ(file["fileSize"], std::filesystem::file_size(path));
    EXPECT_EQ(file["subjectId"], "subject01");
    EXPECT_EQ(file["startTime"], FormatTimeStamp(recording.Header()->startTime()));
    EXPECT_EQ(file["stopTime"], FormatTimeStamp(recording.Summary()->stopTime()));
    EXPECT_LT(file["startTime"].get<std::string>(), file["stopTime"].get<std::string>());
    EXPECT_EQ(file["startSeconds"], TimeStampToSeconds(recording.Header()->startTime()));
    EXPECT_GT(file["startSeconds"].get<int64_t>(), 1'340'000'000);  // June 2012
    EXPECT_EQ(file["events"], recording.Summary()->eventCount());
    EXPECT_EQ(file["epochs"], recording.Summary()->epochCount());
    EXPECT_GE(file["epochs"], 1);  // one minute of 30-second epochs
    ASSERT_EQ(file["channels"].size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      const json& channel = file["channels"][i];
      const bool spare = names[i] == "SPARE";
      EXPECT_EQ(channel["position"], i);
      EXPECT_EQ(channel["index"], 0x8000 + i);
      EXPECT_EQ(channel["name"], names[i]);
      EXPECT_EQ(channel["sampleInterval"], intervals[i]);
      EXPECT_EQ(channel["rateHz"], rates[i]);
      EXPECT_EQ(channel["active"], !spare);
      EXPECT_EQ(channel["merged"], !spare);
    }
    EXPECT_EQ(file["channels"][6]["unit"], "degC");
  }
  // Start seconds rise from Part(1) to Part(2) to Part(3), which shows that the array is not
  // sorted by start time.
  EXPECT_LT(described[1]["startSeconds"], described[0]["startSeconds"]);
  EXPECT_LT(described[0]["startSeconds"], described[2]["startSeconds"]);
}

// Texts in a recording are bytes: invalid UTF-8 must neither break the JSON nor the text.
TEST_F(InfoTest, ArbitraryBytesKeepTheJsonValid) {
#ifdef _WIN32
  const std::string path = scratch_.Path("odd.tsd");  // Windows' names are UTF-16: always valid
  const std::string path_in_json = path;
#else
  // The byte 0xff in the name is not valid UTF-8; the JSON carries the path with it replaced by
  // U+FFFD.
  const std::string path = scratch_.Path("odd\xff.tsd");
  const std::string path_in_json = scratch_.Path("odd\xef\xbf\xbd.tsd");  // U+FFFD
#endif
  // Each invalid byte of the subject becomes one U+FFFD, including the lone trailing 0xc3; in the
  // channel name 0xc3 followed by '(' is replaced, leaving "(ab". The interval 0 gives no finite
  // rate.
  RecordingBuilder()
      .Subject("\xff\xfe\x80 bad \xc3")
      .Channel({"\xc3\x28"
                "ab",
                "\xe9"
                "C",
                0, 0x8000})
      .Summary({})
      .WriteFile(path);

  const test_support::ProcessResult text = RunCli({"info", path});
  EXPECT_EQ(text.exit_code, 0);
  // The text form passes the bytes through unchanged.
  EXPECT_THAT(text.out, HasSubstr("Subject ID:\t\xff\xfe\x80 bad \xc3\n"));
  // The interval 0 prints as "infHz" in the text and as null `rateHz` in the JSON.
  EXPECT_THAT(text.out, HasSubstr("\n00\t\xc3\x28"
                                  "ab\t\xe9"
                                  "C\t@   infHz\t (NOT MERGED)\n"));

  const test_support::ProcessResult result = RunCli({"info", "--json", path});
  EXPECT_EQ(result.exit_code, 0);
  json described;
  ASSERT_NO_THROW(described = json::parse(result.out)) << result.out;
  const std::string replacement = "\xef\xbf\xbd";  // U+FFFD
  EXPECT_EQ(described[0]["path"], path_in_json);
  EXPECT_EQ(described[0]["subjectId"],
            replacement + replacement + replacement + " bad " + replacement);
  EXPECT_EQ(described[0]["channels"][0]["name"], replacement + "(ab");
  EXPECT_TRUE(described[0]["channels"][0]["rateHz"].is_null());
  EXPECT_EQ(described[0]["channels"][0]["sampleInterval"], 0);
}

// Files that do not load are reported on standard error with the reader's text; the others
// are still described, and the exit code is 2.
TEST_F(InfoTest, FilesThatFailToLoadAreReportedAndTheOthersDescribed) {
  const std::string missing = scratch_.Path("missing.tsd");
  const std::string not_recording = scratch_.Path("notes.txt");
  // Five bytes are too short for a header, which gives the "Couldn't read file header" message.
  std::ofstream(not_recording) << "hello";

  for (const bool as_json : {false, true}) {
    SCOPED_TRACE(as_json ? "json" : "text");
    std::vector<std::string> arguments = {"info", missing, Part(1), not_recording};
    // "--json" goes straight after "info", before the file names.
    if (as_json) arguments.insert(arguments.begin() + 1, "--json");
    const test_support::ProcessResult result = RunCli(arguments);

    EXPECT_EQ(result.exit_code, 2);
    // Errors appear in argument order; the loadable Part(1) writes nothing to standard error.
    EXPECT_EQ(result.err,
              missing + " was not found.\n" + not_recording + ": Couldn't read file header\n");
    if (as_json) {
      const json described = json::parse(result.out);
      ASSERT_EQ(described.size(), 3u);
      // A failed file keeps its place in the array and carries its path and error instead of
      // details.
      json failure = described[0];
      failure.erase("schema");  // its version is held to the schema (JsonReports.*)
      EXPECT_EQ(failure, json({{"path", missing}, {"error", missing + " was not found."}}));
      EXPECT_EQ(described[1]["path"], Part(1));
      EXPECT_EQ(described[1]["channels"].size(), 8u);
      EXPECT_EQ(described[2]["error"], not_recording + ": Couldn't read file header");
    } else {
      // The text form describes only the file that loaded.
      EXPECT_EQ(result.out, ExpectedText({Part(1)}));
    }
  }
}

// No fixture is needed: every case is a usage or help question that loads no recording.
TEST(CliUsage, ExitCodesAndHelp) {
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    const char* out;  // part of standard output
  } cases[] = {
      {{"--version"}, 0, kKorMergeVersion},
      {{"--help"}, 0, "info"},
      {{"info", "--help"}, 0, "--json"},
      {{}, 2, ""},
      {{"info"}, 2, ""},
      {{"info", "--bogus", "x.tsd"}, 2, ""},
      {{"frobnicate"}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const test_support::ProcessResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_THAT(result.out, HasSubstr(c.out));
    // An empty expected `out` matches any output, so for failing cases the check is that standard
    // error says something.
    if (c.exit_code != 0) {
      EXPECT_NE(result.err, "");
    }
  }
}

}  // namespace
