/*
 * Tests FailedMergeOutputError, which looks at the end of a merge's output for the "FATAL ERROR"
 * line that a failed merge leaves and returns the text after it, or nullopt when there is no such
 * line. Files come from a FakeFileSystem. Recording, RecordingCutShort and Concat build the bytes.
 * A second test checks that only the file's end is read and that an unreadable file gives nullopt.
 */
#include "check/failed_merge_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "samples/recording_builder.h"
#include "support/fake_file_system.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A whole one-channel recording of one one-minute segment.
Bytes Recording() {
  RecordingBuilder builder;
  builder.StartTime(MakeTimeStamp(2012, 6, 20, 22, 0, 0)).Channel({.name = "EEG"});
  builder.Start(0, MakeTimeStamp(2012, 6, 20, 22, 0, 0)).Data(0, 4);
  builder.Summary({.tick = 60000, .stopTime = MakeTimeStamp(2012, 6, 20, 22, 1, 0)});
  return builder.Build();
}

// The bytes are taken by value, so the caller's vector is left as it was.
Bytes Concat(Bytes bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// Dropping the last 10 bytes leaves the recording without a whole summary, as a merge that stopped
// partway would.
Bytes RecordingCutShort() {
  Bytes bytes = Recording();
  bytes.resize(bytes.size() - 10);
  return bytes;
}

// A trailer counts only when it starts right after a newline, ends with a newline that is the
// file's last byte, uses exactly the expected words, and is no longer than the limit. Each row
// breaks one of these conditions.
TEST(FailedMergeOutputTest, OnlyALastLineThatIsTheMergesTrailerCounts) {
  // The prefix plus long_error is exactly kLongestFailedMergeLine characters, so the row that adds
  // "y" falls one character past the limit.
  const std::string long_error(kLongestFailedMergeLine - kFailedMergeLineStart.size(), 'x');
  const struct {
    const char* name;
    Bytes bytes;
    std::optional<std::string> error;
  } cases[] = {
      {"after a cut recording", Concat(RecordingCutShort(), "\nFATAL ERROR: /in.tsd: cut\n"),
       "/in.tsd: cut"},
      {"nothing before it", Concat({}, "\nFATAL ERROR: Cannot open output file\n"),
       "Cannot open output file"},
      {"an empty error", Concat({}, "\nFATAL ERROR: \n"), ""},
      {"the longest line", Concat({}, "\nFATAL ERROR: " + long_error + "\n"), long_error},
      {"a line longer than that", Concat({}, "\nFATAL ERROR: " + long_error + "y\n"), {}},
      {"bytes after the line", Concat({}, "\nFATAL ERROR: x\nmore"), {}},
      {"a line after it", Concat({}, "\nFATAL ERROR: x\nnext line\n"), {}},
      {"no line break at its end", Concat({}, "\nFATAL ERROR: x"), {}},
      {"no line break before it", Concat({}, "FATAL ERROR: x\n"), {}},
      {"another word", Concat({}, "\nFATAL ERRORS: x\n"), {}},
      {"a whole recording", Recording(), {}},
      {"an empty file", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::FakeFileSystem files;
    files.AddFile("/out.tsd", c.bytes);
    // The result is compared as an optional, so nullopt and an empty error text stay distinct.
    EXPECT_EQ(FailedMergeOutputError("/out.tsd", files), c.error);
  }
}

// Only the end is read, however long the partial output is; a file that cannot be read is none.
TEST(FailedMergeOutputTest, ReadsOnlyTheEnd) {
  test_support::FakeFileSystem files;
  const std::string trailer = "\nFATAL ERROR: stopped by the user\n";
  // The file is 1 GiB, far more than the function may read.
  constexpr uint64_t kLength = uint64_t{1} << 30;
  // The bytes are computed for each read rather than stored: zeros, except for the last
  // trailer.size() bytes, which are the trailer.
  files.AddGeneratedFile("/big.tsd", kLength, [&](uint64_t offset, uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const uint64_t at = offset + i;
      // from_end is 1 for the last byte, which maps to the trailer's last character.
      const uint64_t from_end = kLength - at;
      out[i] = from_end <= trailer.size() ? uint8_t(trailer[trailer.size() - from_end]) : 0;
    }
  });
  EXPECT_EQ(FailedMergeOutputError("/big.tsd", files), "stopped by the user");
  // The read count shows that only the last kFailedMergeEndingSize bytes were read, at most.
  EXPECT_LE(files.BytesRead(), kFailedMergeEndingSize);
  EXPECT_EQ(FailedMergeOutputError("/missing.tsd", files), std::nullopt);
}

}  // namespace
