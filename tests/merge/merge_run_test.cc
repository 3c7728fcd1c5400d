// Whole merge runs: what a caller gets with and without an observer, with no files, with a
// recording of a newer recorder release, and whether the result loads as a recording.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "merge_test_support.h"
#include "recording/loaded_recording.h"

namespace merge_test {
namespace {

// Merges into a fresh output without an observer.
std::vector<uint8_t> MergeSilently(const std::string& output, const std::vector<std::string>& files,
                                   ChannelSelection selection, bool& ok) {
  // No options are given, so no observer hears the run and the caller learns only the returned
  // bool.
  ok = MergeRecordings(output, files, selection);
  // The output is read back even when `ok` is false, because a failed run still leaves its bytes,
  // ending with the trailer, and the loop below compares those too.
  return ReadBytes(output);
}

TEST_F(MergeTest, NoObserverGivesTheSameBytes) {
  // Lines and edits of many kinds, then a run that fails in its last file.
  RecordingBuilder first = OneSegment(0, 0, 1, [](RecordingBuilder& b) {
    // Packets of three more tags go into the first segment, one of them with an empty body, so
    // that the observer hears more kinds of lines than a plain segment gives.
    b.Packet(kTagFilter, {1, 2}).Packet(0x8000, {1, 2, 3}).Packet(11, {});
  });
  RecordingBuilder second = OneSegment(3600, 0);
  RecordingBuilder third = OneSegment(-10, 5);
  // Dropping the last 3 bytes leaves the fourth file without a whole summary, so the `failing`
  // list fails only in its last file.
  std::vector<uint8_t> cut = OneSegment(7200, 0).Build();
  cut.resize(cut.size() - 3);
  const std::vector<std::string> good{Write(first), Write(second), Write(third)};
  std::vector<std::string> failing = good;
  failing.push_back(Write(cut));

  // Each list is merged twice, once with the fixture's observer and once without, and both runs
  // must give the same result and the same bytes.
  for (const auto& files : {good, failing}) {
    const ChannelSelection selection{{"EEG", true}};
    MergeResult loud = Merge(files, selection);
    bool ok = false;
    // A fresh path is needed because an output that already exists aborts the run before anything
    // is read.
    std::vector<uint8_t> silent = MergeSilently(FreshPath("silent"), files, selection, ok);
    EXPECT_EQ(ok, loud.ok);
    // More than three lines shows that the observer heard real work, not just the position, step
    // and error calls.
    EXPECT_GT(loud.Lines().size(), 3u);
    EXPECT_EQ(silent, loud.output);
  }
}

// Nothing to merge is no recording: the run fails its check, and says so in its trailer.
TEST_F(MergeTest, EmptyFileListIsNoRecording) {
  const std::string output = FreshPath("out");
  ChannelSelection selection{{"EEG", true}};

  MergeResult result = MergeInto(output, {}, selection);

  EXPECT_FALSE(result.ok);
  // No input supplies a header, so the failure comes from the check of the output itself, which
  // finds 0 bytes where the file header should be.
  const std::string text = output + ": " + kOutputFailsItsCheck +
                           "file header at offset 0: Couldn't read file header (the file ends "
                           "after 0 bytes)";
  EXPECT_EQ(result.report.error_text, text);
  // With no input read, the output holds the trailer alone.
  EXPECT_EQ(ToText(result.output), Trailer(text));
  EXPECT_EQ(result.observer.calls,
            (std::vector<std::string>{"Position 0", "Step Creating output file: " + output,
                                      "Error " + text}));
}

TEST_F(MergeTest, MergedRecordingLoadsWithTheAddedCounts) {
  RecordingBuilder first = OneSegment(0, 0), second = OneSegment(60, 60000),
                   third = OneSegment(120, 120000);
  const std::vector<std::string> files{Write(first), Write(second), Write(third)};

  // Keeping ECG and dropping EEG leaves one channel, which is why the expected header below gets a
  // channel count of 1.
  MergeResult result = Merge(files, {{"ECG", true}, {"EEG", false}});

  ASSERT_TRUE(result.ok) << result.report.error_text;
  LoadedRecording merged;
  ASSERT_TRUE(merged.Load(result.output_path)) << merged.ErrorText();
  EXPECT_EQ(merged.FileSize(), result.output.size());
  // The first file's header, byte for byte, but for the channel count.
  KorFileHeader header;
  // The expected header is built from the first input's raw header bytes, with only the channel
  // count changed.
  std::copy_n(ReadBytes(files[0]).begin(), KorFileHeader::kSize, header.bytes.begin());
  header.setChannelCount(1);
  EXPECT_EQ(result.Parsed().header.bytes, header.bytes);
  ASSERT_EQ(merged.ChannelCount(), 1u);
  EXPECT_EQ(merged.Channel(0).name(), "ECG");
  // The merged summary sums the counts of the three inputs.
  EXPECT_EQ(merged.Summary()->epochCount(), 6u);
  EXPECT_EQ(merged.Summary()->eventCount(), 3u);
  EXPECT_EQ(merged.Summary()->tick(), 180000u);
}

TEST_F(MergeTest, FailedMergeIsRejectedByTheReader) {
  RecordingBuilder first = OneSegment(0, 0);
  // Three bytes are far short of a file header, so the run fails on the second file after copying
  // the first.
  const std::string files[] = {Write(first), Write(std::vector<uint8_t>{1, 2, 3})};

  MergeResult result = Merge({files[0], files[1]}, {{"EEG", true}});

  ASSERT_FALSE(result.ok);
  LoadedRecording merged;
  // The output ends with the trailer rather than a summary packet, so the reader fails where it
  // looks for the summary.
  EXPECT_FALSE(merged.Load(result.output_path));
  EXPECT_EQ(merged.ErrorText(),
            result.output_path + ": Failed to read Summary information at end of file");
}

TEST_F(MergeTest, NewerReleaseNoticeIsAskedOnlyAboveTheKnownRelease) {
  struct Case {
    uint32_t release;
    bool asked;
  };
  // By these rows, only the middle two bytes decide whether to ask: 0x000109FF and 0xFF010900
  // differ from 0x00010900 only in the lowest or the highest byte and are not asked, while
  // 0x00010A00 and above are.
  for (const Case& c : {Case{0x000109FF, false}, Case{0x00010900, false}, Case{0xFF010900, false},
                        Case{0x00010A00, true}, Case{0x0001FF00, true}, Case{0x00FFFF00, true}}) {
    SCOPED_TRACE(c.release);
    // A single Ignore lets the run go on whenever it asks, so every row must succeed.
    answers_ = {platform::Answer::kIgnore};
    RecordingBuilder file = OneSegment(0, 0, c.release);

    MergeResult result = Merge({Write(file)}, {{"EEG", true}});

    EXPECT_TRUE(result.ok) << result.report.error_text;
    EXPECT_EQ(result.observer.asked.size(), c.asked ? 1u : 0u);
  }
}

struct NoticeCase {
  const char* name;
  std::vector<platform::Answer> answers;
  size_t times_asked;
  bool ok;
};

class NewerRelease : public MergeTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(NewerRelease, RetryAsksAgainIgnoreGoesOnAbortFails) {
  const NoticeCase& c = GetParam();
  // The answers are given in order, one for each question, and Retry makes the run ask again; so
  // in every row `times_asked` equals the number of answers.
  answers_ = c.answers;
  RecordingBuilder first = OneSegment(0, 0), second = OneSegment(60, 60000, 0x00010A00);
  const std::string f1 = Write(first), f2 = Write(second);

  MergeResult result = Merge({f1, f2}, {{"EEG", true}});

  EXPECT_EQ(result.ok, c.ok);
  ASSERT_EQ(result.observer.asked.size(), c.times_asked);
  // The question names the file and its release, and says what each answer does.
  const NewerReleaseQuestion& question = result.observer.asked.front();
  EXPECT_EQ(question.path, f2);
  EXPECT_EQ(question.release, 0x00010A00u);
  EXPECT_EQ(question.text, f2 + " was written by recorder release 0x00010A00, newer than this "
                                "program knows.\n\nIgnore merges it all the same, dropping what "
                                "this program cannot read of it. Retry asks again. Abort stops "
                                "the merge.");
  // Every answer is in the log.
  std::vector<std::string> answered;
  for (const std::string& line : result.observer.Texts()) {
    if (line.find("answered") != std::string::npos) answered.push_back(line);
  }
  ASSERT_EQ(answered.size(), c.times_asked);
  // Only the last answer decides the outcome; earlier lines are Retry answers.
  EXPECT_EQ(answered.back(), c.ok ? "WARNING: newer recorder release 0x00010A00: answered Ignore: "
                                    "merging it, dropping what cannot be read"
                                  : "newer recorder release 0x00010A00: answered Abort: stopping "
                                    "the merge");
  const std::vector<std::string> calls = CallsWithoutPositions(result.observer.calls);
  if (c.ok) {
    // After Ignore, both inputs are merged, each with its summary, giving 2 summary packets.
    EXPECT_EQ(result.Parsed().WithTag(kTagSummary).size(), 2u);
    return;
  }
  const std::string text =
      f2 + ": Aborted: written by recorder release 0x00010A00, newer than this program knows";
  EXPECT_EQ(result.report.error_text, text);
  EXPECT_TRUE(EndsWith(result.output, Trailer(text)));
  // Asked right after the header was read, before any packet of that file; the run ends there.
  const auto first_asked = std::find(calls.begin(), calls.end(), "Asked " + question.text);
  ASSERT_NE(first_asked, calls.end());
  EXPECT_EQ(*(first_asked - 1), "Step Reading header");
  // The failed run ends with the question, the logged answer as a step, and the error, with
  // nothing after them.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
            (std::vector<std::string>{"Asked " + question.text, "Step " + answered.back(),
                                      "Error " + text}));
}

using platform::Answer;
INSTANTIATE_TEST_SUITE_P(
    Answers, NewerRelease,
    ::testing::Values(
        NoticeCase{"Ignore", {Answer::kIgnore}, 1, true},
        NoticeCase{"RetryRetryIgnore", {Answer::kRetry, Answer::kRetry, Answer::kIgnore}, 3, true},
        NoticeCase{"Abort", {Answer::kAbort}, 1, false},
        NoticeCase{"RetryAbort", {Answer::kRetry, Answer::kAbort}, 2, false}),
    [](const ::testing::TestParamInfo<NoticeCase>& row) { return row.param.name; });

// The notice comes before every other header check, whatever the rest of the header holds.
TEST_F(MergeTest, NewerReleaseNoticeComesBeforeTheMagicCheck) {
  RecordingBuilder builder;
  builder.Release(0x00010A00);
  std::vector<uint8_t> bytes = builder.Build();
  // The magic is spoiled after building, so the release is the only valid-looking field the header
  // check reaches first.
  bytes[KorFileHeader::kMagicOffset] = 'X';
  const std::string path = Write(bytes);
  for (Answer answer : {Answer::kIgnore, Answer::kAbort}) {
    answers_ = {answer};

    MergeResult result = Merge({path}, {});

    EXPECT_FALSE(result.ok);
    ASSERT_EQ(result.observer.asked.size(), 1u);
    // Ignore goes on to the magic check, which then fails; Abort stops at the notice. Either way
    // the run fails after asking once.
    EXPECT_EQ(result.report.error_text,
              path + ": " +
                  (answer == Answer::kIgnore
                       ? std::string("File header not recognized... This is not a HX-KOR file.")
                       : NewerReleaseAbortedText(0x00010A00)));
  }
}

}  // namespace
}  // namespace merge_test
