// Every way a merge run fails: the exact text, the trailer left at the end of the output, and
// the last reports the observer hears.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "merge_test_support.h"
#include "recording/recording_set.h"
#include "support/header_faults.h"

namespace merge_test {
namespace {

std::vector<uint8_t> Header() {
  RecordingBuilder builder;
  return builder.Build();
}

// A header-only recording with `edit` applied to its header, and a channel count when given.
std::vector<uint8_t> Edited(const std::function<void(KorFileHeader&)>& edit,
                            std::optional<uint32_t> channel_count = std::nullopt) {
  RecordingBuilder builder;
  edit(builder.header());
  if (channel_count) builder.HeaderChannelCount(*channel_count);
  return builder.Build();
}

std::vector<uint8_t> WithVersion(uint32_t value) {
  return Edited([=](KorFileHeader& h) { h.setVersion(value); });
}
std::vector<uint8_t> WithChannelCount(uint32_t value) {
  RecordingBuilder builder;
  return builder.HeaderChannelCount(value).Build();
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A packet prefix claiming `size`, followed by `body` bytes.
std::vector<uint8_t> HeaderThenPrefix(uint16_t size, size_t body) {
  RecordingBuilder builder;
  return builder.PacketWithSize(kTagFilter, size, std::vector<uint8_t>(body, 0x11)).Build();
}

// The last report of a failed run.
// A failed run ends with its error line, and nothing after it.
std::vector<std::string> FailedEnding(const std::string& text) {
  return {"Error " + text};
}

std::vector<std::string> Tail(const std::vector<std::string>& calls, size_t count) {
  return {calls.end() - static_cast<ptrdiff_t>(std::min(count, calls.size())), calls.end()};
}

struct FailureCase {
  const char* name;
  std::vector<uint8_t> bytes;  // the failing input
  std::string text;            // after "<path>: "
};

class InputFailure : public MergeTest, public ::testing::WithParamInterface<FailureCase> {};

// The failing file comes second: what the first file gave stays, then the trailer follows.
TEST_P(InputFailure, EndsTheRunWithItsTextAndTheTrailer) {
  const FailureCase& c = GetParam();
  RecordingBuilder good = OneSegment(0, 0);
  const std::string first = Write(good);
  const std::string broken = Write(c.bytes);
  MergeResult alone = Merge({first}, {{"EEG", true}});
  ASSERT_TRUE(alone.ok);

  MergeResult result = Merge({first, broken}, {{"EEG", true}});

  EXPECT_FALSE(result.ok);
  const std::string text = broken + ": " + c.text;
  EXPECT_EQ(result.report.error_text, text);
  EXPECT_EQ(ToText(result.output), ToText(alone.output) + Trailer(text));
  const std::vector<std::string> calls = CallsWithoutPositions(result.observer.calls);
  EXPECT_EQ(Tail(calls, 1), FailedEnding(text));
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& call) { return call.rfind("Error ", 0) == 0; }),
            1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Step Ready"), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    EveryMessage, InputFailure,
    ::testing::Values(
        FailureCase{"EmptyFile", {}, "Couldn't read file header"},
        FailureCase{"HeaderOf511Bytes", Truncated(Header(), 511), "Couldn't read file header"},
        FailureCase{"PacketTagOf1Byte", Concat(Header(), {0x08}), "unexpected end of file; packet tag incomplete (read 1 bytes, needed 4)"},
        FailureCase{"PacketTagOf2Bytes", Concat(Header(), {0x08, 0x00}), "unexpected end of file; packet tag incomplete (read 2 bytes, needed 4)"},
        FailureCase{"PacketTagOf3Bytes", Concat(Header(), {0x08, 0x00, 0x10}), "unexpected end of file; packet tag incomplete (read 3 bytes, needed 4)"},
        FailureCase{"PacketSize0", HeaderThenPrefix(0, 8), "invalid packet size: 0 bytes"},
        FailureCase{"PacketSize3", HeaderThenPrefix(3, 8), "invalid packet size: 3 bytes"},
        FailureCase{"PacketSize16385", HeaderThenPrefix(16385, 16381), "invalid packet size: 16385 bytes"},
        FailureCase{"PacketSize65535", HeaderThenPrefix(65535, 8), "invalid packet size: 65535 bytes"},
        FailureCase{"PacketBodyMissing", HeaderThenPrefix(20, 0), "unexpected end of file; packet incomplete (read 0 bytes, needed 16)"},
        FailureCase{"PacketBodyShort", HeaderThenPrefix(20, 6), "unexpected end of file; packet incomplete (read 6 bytes, needed 16)"},
        FailureCase{"LargestPacketShortByOne", HeaderThenPrefix(16384, 16379), "unexpected end of file; packet incomplete (read 16379 bytes, needed 16380)"}),
    [](const ::testing::TestParamInfo<FailureCase>& row) { return row.param.name; });
// clang-format on

// The rows the reader and the checker run too, in the merge's words.
std::vector<FailureCase> HeaderFaultCases() {
  std::vector<FailureCase> cases;
  for (const test_support::HeaderFault& fault : test_support::HeaderFaults()) {
    RecordingBuilder builder;
    fault.edit(builder);
    cases.push_back({fault.name, builder.Build(), fault.merge_text});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(HeaderFaults, InputFailure, ::testing::ValuesIn(HeaderFaultCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& row) {
                           return row.param.name;
                         });

TEST_F(MergeTest, HeaderLimitsThatAreAcceptedDoNotFail) {
  const std::vector<uint8_t> summary = RecordingBuilder::SummaryBytes({}, 0, 0);
  std::vector<std::string> files;
  for (const auto& bytes : {WithVersion(0), WithChannelCount(21)}) {
    files.push_back(Write(Concat(bytes, summary)));
  }
  files.push_back(Write(
      Concat(Concat(Header(), PacketBytes(kTagFilter, std::vector<uint8_t>(16380, 1))), summary)));
  files.push_back(Write(Concat(Concat(Header(), PacketBytes(kTagFilter, {})), summary)));

  MergeResult result = Merge(files, {});

  EXPECT_TRUE(result.ok) << result.report.error_text;
  EXPECT_EQ(result.output.size(), 512u + 16384u + 4u + 4 * summary.size());
}

TEST_F(MergeTest, FailureInTheFirstFileLeavesOnlyTheTrailer) {
  const std::string path = Write(Truncated(Header(), 100));

  MergeResult result = Merge({path}, {{"EEG", true}});

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(ToText(result.output), "\nFATAL ERROR: " + path + ": Couldn't read file header\n");
}

TEST_F(MergeTest, FailureInTheThirdFileKeepsWhatWasCopiedBeforeIt) {
  RecordingBuilder one = OneSegment(0, 0), two = OneSegment(60, 60000);
  const std::string first = Write(one), second = Write(two);
  RecordingBuilder three = OneSegment(120, 120000);
  std::vector<uint8_t> third_bytes = three.Build();
  const std::string third_complete = Write(third_bytes);
  third_bytes.insert(third_bytes.end(), {0x08, 0x00});
  const std::string third_cut = Write(third_bytes);

  MergeResult good = Merge({first, second, third_complete}, {{"EEG", true}});
  MergeResult result = Merge({first, second, third_cut}, {{"EEG", true}});

  ASSERT_TRUE(good.ok);
  EXPECT_FALSE(result.ok);
  const std::string text =
      third_cut + ": unexpected end of file; packet tag incomplete (read 2 bytes, needed 4)";
  EXPECT_EQ(ToText(result.output), ToText(good.output) + Trailer(text));
}

TEST_F(MergeTest, InputThatCannotBeOpenedFailsWithTheFileErrorText) {
  RecordingBuilder good = OneSegment(0, 0);
  const std::string first = Write(good);
  const std::string missing = dir_.Path("missing.tsd");
  MergeResult alone = Merge({first}, {{"EEG", true}});

  MergeResult result = Merge({first, missing}, {{"EEG", true}});

  EXPECT_FALSE(result.ok);
  const std::string text = missing + " was not found.";  // the file error's own words, no prefix
  EXPECT_EQ(result.report.error_text, text);
  EXPECT_EQ(result.report.system_error, ENOENT);
  EXPECT_EQ(ToText(result.output), ToText(alone.output) + Trailer(text));
  EXPECT_EQ(Tail(CallsWithoutPositions(result.observer.calls), 1), FailedEnding(text));
}

TEST_F(MergeTest, ReadFailureFailsWithTheFileErrorTextAndClosesTheInput) {
  RecordingBuilder one = OneSegment(0, 0), two = OneSegment(60, 60000);
  const std::string first = Write(one), second = Write(two);
  FakeFileSystem files(&platform::DefaultFileSystem());
  // Reads ask for the whole buffer: this lets the first file through and fails the second.
  files.FailReadsAfter(std::filesystem::file_size(first) + (1u << 20) - 1, EIO);

  MergeResult result = Merge({first, second}, {{"EEG", true}}, &files);

  EXPECT_FALSE(result.ok);
  const std::string text =
      platform::FileError::FromErrno(EIO, platform::FileError::Operation::kRead, second).Text();
  EXPECT_EQ(text.rfind("An error occurred while reading " + second, 0), 0u) << text;
  EXPECT_EQ(result.report.error_text, text);
  EXPECT_EQ(result.report.system_error, EIO);
  EXPECT_TRUE(EndsWith(result.output, Trailer(text)));
  EXPECT_EQ(Tail(CallsWithoutPositions(result.observer.calls), 1), FailedEnding(text));
  EXPECT_EQ(files.OpenFiles(), 0);
}

// A run that never gets an output: it fails with `text` (which starts with ": ", no file being
// current yet), and its reports end there, with no trailer anywhere. As data, the error
// is about the output, so that it can be shown with the output's name.
void ExpectFailedWithoutOutput(const MergeResult& result, const std::string& output,
                               const std::string& text) {
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.report.error_text, output + text);
  EXPECT_EQ(result.report.error_subject, output);
  EXPECT_EQ(result.report.Description(), output + text);
  const std::vector<std::string> calls = {"Position 0", "Step Creating output file: " + output,
                                          "Error " + output + text};
  EXPECT_EQ(result.observer.calls, calls);
}

// The output's name is checked before anything is read, by the rule the plan and the window use,
// in its words.
TEST_F(MergeTest, ExistingOutputIsNeverTouched) {
  RecordingBuilder one = OneSegment(0, 0);
  const std::string input = Write(one);
  const std::string output = dir_.Path("existing.tsd");
  WriteBytes(output, {'k', 'e', 'e', 'p'});
  std::filesystem::create_directory(dir_.Path("folder.tsd"));
  FakeFileSystem files(&platform::DefaultFileSystem());
  const std::pair<std::string, std::string> cases[] = {
      {output, "output file already exists"},
      {dir_.Path("folder.tsd"), "output file is a folder; give the name of a file to create"},
      {input, "output file is one of the recordings to merge"},
  };
  for (const auto& [path, text] : cases) {
    ChannelSelection selection{{"EEG", true}};
    MergeResult result = MergeInto(path, {input}, selection, &files);

    ExpectFailedWithoutOutput(result, path, ": Aborted: " + text);
  }
  EXPECT_EQ(ReadBytes(output), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path("folder.tsd")));
  EXPECT_EQ(files.BytesRead(), 0u);
}

// A file that appears at the output's name during the run is never opened, truncated or
// replaced: the run fails and says where the merged recording is, whole and without a trailer.
TEST_F(MergeTest, OutputThatAppearsDuringTheRunIsNeverReplaced) {
  RecordingBuilder one = OneSegment(0, 0);
  const std::string input = Write(one);
  const std::string output = dir_.Path("late.tsd");
  MergeResult alone = Merge({input}, {{"EEG", true}});
  ASSERT_TRUE(alone.ok);
  FakeFileSystem files(&platform::DefaultFileSystem());
  files.before = [&](test_support::Operation operation, const std::string&) {
    if (operation == test_support::Operation::kCreateOutput)
      WriteBytes(output, {'l', 'a', 't', 'e'});
  };
  ChannelSelection selection{{"EEG", true}};

  MergeResult result = MergeInto(output, {input}, selection, &files);

  EXPECT_FALSE(result.ok);
  const std::string staged = output + ".kormerge-partial";
  EXPECT_EQ(result.report.error_text, output + ": " + kOutputAppeared + staged);
  EXPECT_EQ(result.report.system_error, EEXIST);
  EXPECT_EQ(result.report.kept_at, staged);
  EXPECT_EQ(ReadBytes(output), (std::vector<uint8_t>{'l', 'a', 't', 'e'}));
  EXPECT_EQ(files.Contents(staged), alone.output);
}

TEST_F(MergeTest, OutputThatCannotBeCreatedFails) {
  RecordingBuilder one = OneSegment(0, 0);
  const std::string input = Write(one);
  const std::string output = dir_.Path("no-such-folder/out.tsd");
  ChannelSelection selection{{"EEG", true}};

  MergeResult result = MergeInto(output, {input}, selection);

  ExpectFailedWithoutOutput(
      result, output, ": Aborted: output folder does not exist: " + dir_.Path("no-such-folder"));
  EXPECT_EQ(result.report.system_error, ENOENT);
  EXPECT_FALSE(std::filesystem::exists(output));

  // A name that passed the check but that the system then refuses.
  FakeFileSystem files(&platform::DefaultFileSystem());
  files.Fail({.operations = {test_support::Operation::kCreateOutput}, .error = EIO});
  const std::string refused = dir_.Path("refused.tsd");
  MergeResult failed = MergeInto(refused, {input}, selection, &files);
  ExpectFailedWithoutOutput(failed, refused, ": Cannot open output file");
  EXPECT_EQ(failed.report.system_error, EIO);
}

// A small output stays in the stream's buffer until the end, so its only write is the last one.
TEST_F(MergeTest, FailureOfTheLastWriteOrOfTheCloseIsNoSuccess) {
  RecordingBuilder one = OneSegment(0, 0), two = OneSegment(60, 60000);
  const std::string first = Write(one), second = Write(two);
  struct Case {
    const char* name;
    uint64_t fail_writes_after;
    bool fail_close;
    int error;
  };
  for (const Case& c :
       {Case{"last write", 0, false, ENOSPC}, Case{"close", UINT64_MAX, true, EIO}}) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files(&platform::DefaultFileSystem());
    if (c.fail_writes_after != UINT64_MAX) files.FailWritesAfter(c.fail_writes_after, c.error);
    if (c.fail_close) {
      files.Fail({.operations = {test_support::Operation::kCloseOutput}, .error = c.error});
    }

    MergeResult result = Merge({first, second}, {{"EEG", true}}, &files);

    EXPECT_FALSE(result.ok);
    const std::string text = result.output_path + ": ERROR: Couldn't write to output file";
    EXPECT_EQ(result.report.error_text, text);
    EXPECT_EQ(result.report.system_error, c.error);
    const std::vector<std::string> calls = CallsWithoutPositions(result.observer.calls);
    EXPECT_EQ(Tail(calls, 1), FailedEnding(text));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Step Ready"), 0);
    EXPECT_EQ(files.OpenFiles(), 0);
  }
}

TEST_F(MergeTest, WriteFailureInTheMiddleStopsTheRunAtOnce) {
  // About 3 MiB of data, so the output stream writes long before the end of the first file.
  RecordingBuilder big;
  big.Channel({.name = "EEG", .index = 0x8000});
  for (int i = 0; i < 400; ++i) big.Data(0, 4000);
  RecordingBuilder two = OneSegment(60, 60000);
  const std::string first = Write(big), second = Write(two);
  FakeFileSystem files(&platform::DefaultFileSystem());
  files.FailWritesAfter(1 << 20, ENOSPC);

  MergeResult result = Merge({first, second}, {{"EEG", true}}, &files);

  EXPECT_FALSE(result.ok);
  const std::string text = result.output_path + ": ERROR: Couldn't write to output file";
  EXPECT_EQ(result.report.error_text, text);
  EXPECT_EQ(result.report.system_error, ENOSPC);
  EXPECT_EQ(files.OpenedInputs(), std::vector<std::string>{first});
  EXPECT_EQ(Tail(CallsWithoutPositions(result.observer.calls), 1), FailedEnding(text));
  EXPECT_LE(files.Size(result.output_path), 1u << 20);
}

// An input must still be the file that was loaded, must not change while it is read, and must
// end with its summary packet: otherwise the merge would report success for a result that is
// cut short, longer than shown, or made of another recording.
TEST_F(MergeTest, InputsThatAreNotWhatWasLoadedFailTheRun) {
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&, const std::string&)> change;  // after loading
    std::function<void(FakeFileSystem&, const std::string&)> while_read;
    std::string text;
  };
  const std::vector<uint8_t> later = OneSegment(60, 60000).Build();
  const Case cases[] = {
      {"replaced by another file",
       [&](FakeFileSystem& files, const std::string& path) { files.AddFile(path, later); }, nullptr,
       kChangedSinceLoaded},
      {"cut to its last whole packet before the summary",
       [](FakeFileSystem& files, const std::string& path) {
         files.Resize(path, files.Size(path) - KorSummary::kSize);
       },
       nullptr, kChangedSinceLoaded},
      {"grown while it is read", nullptr,
       [&](FakeFileSystem& files, const std::string& path) {
         // Another summary: the file still ends as a recording does, only later.
         files.Append(path, std::vector<uint8_t>(later.end() - KorSummary::kSize, later.end()));
       },
       kChangedWhileRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    const std::vector<std::string> paths = {"/first.tsd", "/second.tsd"};
    files.AddFile(paths[0], OneSegment(0, 0).Build());
    files.AddFile(paths[1], later);
    RecordingSet set = LoadRecordingSet(paths, MergeOrder::kAsGiven, files);
    ASSERT_TRUE(set.failures.empty());
    const std::vector<platform::FileIdentity> loaded = set.Identities();
    if (c.change) c.change(files, paths[1]);
    bool grown = false;
    files.before = [&](test_support::Operation operation, const std::string& path) {
      if (!c.while_read || grown || operation != test_support::Operation::kRead ||
          path != paths[1]) {
        return;
      }
      grown = true;
      c.while_read(files, path);
    };
    MergeReport report;

    const bool merged = MergeRecordings(
        "/out.tsd", paths, set.selection,
        MergeOptions{.file_system = &files, .report = &report, .expected_inputs = &loaded});

    EXPECT_FALSE(merged);
    EXPECT_EQ(report.error_text, paths[1] + ": " + c.text);
    EXPECT_TRUE(EndsWith(files.Contents("/out.tsd"), Trailer(report.error_text)));
  }
}

TEST_F(MergeTest, InputThatDoesNotEndWithItsSummaryFails) {
  const std::vector<uint8_t> good = OneSegment(0, 0).Build();
  const std::vector<uint8_t> whole = OneSegment(60, 60000).Build();
  std::vector<uint8_t> unsigned_summary = whole;
  unsigned_summary.back() = 'X';  // "SUMX"
  std::vector<uint8_t> short_summary(whole.begin(), whole.end() - KorSummary::kSize);
  short_summary = Concat(short_summary, PacketBytes(kTagSummary, std::vector<uint8_t>(56, 0)));
  const std::vector<std::vector<uint8_t>> broken = {
      std::vector<uint8_t>(whole.begin(), whole.end() - KorSummary::kSize),  // cut before it
      unsigned_summary,
      Concat(whole, PacketBytes(kTagFilter, {1, 2})),  // a packet after it
      short_summary,
  };
  for (const std::vector<uint8_t>& bytes : broken) {
    const std::string first = Write(good), second = Write(bytes);

    MergeResult result = Merge({first, second}, {{"EEG", true}});

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.report.error_text, second + ": " + kNoSummaryAtEnd);
  }
}

}  // namespace
}  // namespace merge_test
