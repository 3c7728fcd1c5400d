// Fails the merge's file operations one at a time, at every point of a small merge: each run
// must end with its one error, false, nothing left open, inputs untouched, and an output that
// holds only correct bytes (and the FATAL ERROR trailer whenever the disk still takes it).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "merge/merge_engine.h"
#include "merge/merge_messages.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "recording/channel_selection.h"
#include "samples/recording_builder.h"
#include "support/fake_file_system.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using ::testing::AnyOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

enum class Fault {
  kShortWrite,  // half the bytes reach the disk, then ENOSPC
  kNoSpace,     // ENOSPC, nothing written
  kTooLarge,    // EFBIG (file size limit), nothing written
  kReadError,   // EIO from opening, reading, measuring or closing an input
  kShortRead,   // a read returns half of what the file holds, as if it had ended there
};

bool IsWriteFault(Fault fault) {
  return fault <= Fault::kTooLarge;
}

using test_support::FakeFileSystem;
using test_support::Operation;

// The operating system's files for the inputs and memory for the output, except that
// operation N of the fault's kind fails: output writes and closes for write faults, input
// opens, reads, measurements and closes for EIO, input reads for short reads. Once: only
// operation N; for good: every one from N on.
std::unique_ptr<FakeFileSystem> FaultyFileSystem(Fault fault, uint64_t fail_at, bool for_good,
                                                 bool threaded) {
  auto files = std::make_unique<FakeFileSystem>(&platform::DefaultFileSystem());
  test_support::Fault plan{.operations = {}, .nth = fail_at, .for_good = for_good};
  switch (fault) {
    case Fault::kShortWrite:
    case Fault::kNoSpace:
    case Fault::kTooLarge:
      plan.operations = {Operation::kWrite, Operation::kSync, Operation::kCloseOutput};
      plan.error = fault == Fault::kTooLarge ? EFBIG : ENOSPC;
      plan.partial = fault == Fault::kShortWrite;
      break;
    case Fault::kReadError:
      plan.operations = {Operation::kOpenInput, Operation::kRead, Operation::kLength,
                         Operation::kIdentity, Operation::kCloseInput};
      plan.error = EIO;
      break;
    case Fault::kShortRead:
      plan.operations = {Operation::kRead};
      plan.partial = true;
      break;
  }
  files->Fail(plan);
  files->SetThreadedWrites(threaded);
  return files;
}

// Three consecutive recordings of about 40 KiB, the second with two segments, so that a merge
// through 16 KiB buffers reads and writes many times and crosses buffer ends inside packets.
std::vector<std::vector<uint8_t>> ThreeRecordings() {
  std::vector<std::vector<uint8_t>> files;
  for (int part = 0; part < 3; ++part) {
    RecordingBuilder builder;
    const KorTimeStamp start = MakeTimeStamp(2012, 6, 20, 9 + part, 0, 0);
    const KorTimeStamp stop = MakeTimeStamp(2012, 6, 20, 9 + part, 30, 0);
    builder.StartTime(start).Channel({"EEG", "uV", 4, 0x8000}).Channel({"ECG", "mV", 2, 0x8001});
    builder.Start(1000, start);
    for (int i = 0; i < 40; ++i) builder.Data(0, 250 + i).Data(1, 100).TickStamped(1000 + 250 * i);
    if (part == 1) builder.Summary({5000, start, 1, 1, 0}).Start(6000, start).Data(0, 3000);
    builder.Summary({1800000, stop, 2, 3, 1});
    files.push_back(builder.Build());
  }
  return files;
}

struct FaultCase {
  const char* name;
  Fault fault;
  bool for_good;
  size_t buffer;  // 0: the engine's default
  bool threaded = false;
};

class FaultInjectionTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    for (const auto& bytes : ThreeRecordings()) {
      inputs_.push_back(bytes);
      paths_.push_back(dir_.Path("part" + std::to_string(paths_.size() + 1) + ".tsd"));
      test_support::WriteBytes(paths_.back(), bytes);
    }
  }

  struct Run {
    bool merged = false;
    MergeReport report;
    std::vector<uint8_t> output;
    bool at_output_name = false;
    std::vector<uint8_t> kept;  // what stayed under its own name
    std::string output_path;
  };
  Run Merge(FakeFileSystem& file_system) {
    Run run;
    const std::string output = dir_.Path("out" + std::to_string(++outputs_) + ".tsd");
    ChannelSelection selection{{"ECG", true}, {"EEG", true}};
    run.output_path = output;
    run.merged = MergeRecordings(output, paths_, selection,
                                 MergeOptions{.file_system = &file_system,
                                              .report = &run.report,
                                              .buffer_capacity = GetParam().buffer});
    run.output = file_system.Contents(output);
    run.at_output_name = file_system.Holds(output);
    if (!run.report.kept_at.empty()) run.kept = file_system.Contents(run.report.kept_at);
    return run;
  }
  static bool IsPrefix(const std::vector<uint8_t>& part, const std::vector<uint8_t>& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
  }
  std::string FailingInput(const std::string& error_text) const {
    for (const std::string& path : paths_) {
      if (error_text.find(path) != std::string::npos) return path;
    }
    return {};
  }

  test_support::TempDir dir_;
  std::vector<std::vector<uint8_t>> inputs_;
  std::vector<std::string> paths_;
  int outputs_ = 0;
};

TEST_P(FaultInjectionTest, EveryFailingOperationEndsTheRunCleanly) {
  const FaultCase& c = GetParam();
  const auto clean = FaultyFileSystem(c.fault, 0, false, c.threaded);
  const Run good = Merge(*clean);
  ASSERT_TRUE(good.merged) << good.report.error_text;
  ASSERT_GE(clean->Counted(), 2u);

  uint64_t n = 1;
  for (;; ++n) {
    SCOPED_TRACE("failing operation " + std::to_string(n));
    const auto files = FaultyFileSystem(c.fault, n, c.for_good, c.threaded);
    const Run run = Merge(*files);
    EXPECT_EQ(files->OpenFiles(), 0);
    for (size_t i = 0; i < paths_.size(); ++i) {
      ASSERT_EQ(test_support::ReadBytes(paths_[i]), inputs_[i]);
    }
    if (!files->FaultInjected()) {
      // Past the last operation: the run is the clean one again.
      EXPECT_TRUE(run.merged) << run.report.error_text;
      EXPECT_EQ(run.output, good.output);
      break;
    }
    ASSERT_FALSE(run.merged);
    const std::string& text = run.report.error_text;
    if (IsWriteFault(c.fault)) {
      // The output could not be written, whichever input was being read when the disk refused.
      EXPECT_EQ(text, run.output_path + ": " + kCouldntWriteOutput);
      EXPECT_EQ(run.report.system_error, c.fault == Fault::kTooLarge ? EFBIG : ENOSPC);
      // The disk refused: nothing after the refusal, not even the trailer, reaches it, and
      // without its trailer the partial output never takes the output's name.
      EXPECT_FALSE(run.at_output_name);
      EXPECT_FALSE(run.report.kept_at.empty());
      EXPECT_EQ(run.report.partial_output, run.report.kept_at);
      EXPECT_FALSE(run.report.partial_ends_with_error);
      EXPECT_TRUE(IsPrefix(run.kept, good.output));
      continue;
    }
    const std::string input = FailingInput(text);
    ASSERT_FALSE(input.empty()) << text;
    if (c.fault == Fault::kReadError) {
      EXPECT_THAT(text, HasSubstr(std::strerror(EIO)));
      EXPECT_EQ(run.report.system_error, EIO);
    } else {
      EXPECT_THAT(text, StartsWith(input + ": "));
      EXPECT_THAT(text.substr(input.size() + 2),
                  AnyOf(StartsWith("unexpected end of file; "), kNoFileHeader));
    }
    const std::string trailer = FailedMergeTrailer(text);
    ASSERT_THAT(std::string(run.output.begin(), run.output.end()), EndsWith(trailer));
    const std::vector<uint8_t> before(run.output.begin(), run.output.end() - trailer.size());
    EXPECT_TRUE(IsPrefix(before, good.output));
  }
  EXPECT_EQ(n, clean->Counted() + 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultInjectionTest,
    ::testing::Values(
        FaultCase{"ShortWriteOnce", Fault::kShortWrite, false, 16384},
        FaultCase{"ShortWriteForGood", Fault::kShortWrite, true, 16384},
        FaultCase{"NoSpaceOnce", Fault::kNoSpace, false, 16384},
        FaultCase{"NoSpaceForGood", Fault::kNoSpace, true, 16384},
        FaultCase{"TooLargeForGood", Fault::kTooLarge, true, 16384},
        FaultCase{"ReadErrorOnce", Fault::kReadError, false, 16384},
        FaultCase{"ReadErrorForGood", Fault::kReadError, true, 16384},
        FaultCase{"ShortReadOnce", Fault::kShortRead, false, 16384},
        FaultCase{"ShortReadForGood", Fault::kShortRead, true, 16384},
        // The default 1 MiB buffers: one read per input, one write at the end.
        FaultCase{"NoSpaceDefaultBuffers", Fault::kNoSpace, true, 0},
        FaultCase{"ReadErrorDefaultBuffers", Fault::kReadError, false, 0},
        FaultCase{"ShortReadDefaultBuffers", Fault::kShortRead, false, 0},
        // Writes behind the engine on a thread of their own, as the operating system's files.
        FaultCase{"ShortWriteOnceThreaded", Fault::kShortWrite, false, 16384, true},
        FaultCase{"NoSpaceForGoodThreaded", Fault::kNoSpace, true, 16384, true},
        FaultCase{"TooLargeDefaultBuffersThreaded", Fault::kTooLarge, true, 0, true}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

// An input that is shorter than when it was opened, ending on a packet boundary: without a
// check this merge would succeed with the rest of the file silently missing.
TEST(ShrunkInputTest, InputEndingBeforeItsLengthFails) {
  const auto recordings = ThreeRecordings();
  const std::vector<std::string> paths = {"/a.tsd", "/b.tsd"};
  FakeFileSystem files;
  files.AddFile(paths[0], recordings[0]);
  files.AddFile(paths[1], recordings[1]);
  // Cut after the engine has measured the file, before it reads.
  bool cut = false;
  files.before = [&](Operation operation, const std::string& path) {
    if (operation != Operation::kRead || cut) return;
    cut = true;
    files.Resize(path, files.Size(path) - KorSummary::kSize);
  };
  ChannelSelection selection{{"EEG", true}};
  MergeReport report;
  EXPECT_FALSE(MergeRecordings("/out.tsd", paths, selection,
                               MergeOptions{.file_system = &files, .report = &report}));
  EXPECT_EQ(report.error_text, paths[0] + ": " + kInputShrank);
}

}  // namespace
