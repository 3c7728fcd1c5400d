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
#include "platform/posix_file_system.h"
#include "recording/channel_selection.h"
#include "samples/recording_builder.h"
#include "temp_dir.h"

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

// The operating system's files, except that operation N of the fault's kind fails: output
// writes and closes for write faults, input opens, reads, measurements and closes for EIO,
// input reads for short reads. Once: only operation N; for good: every one from N on.
class FaultyFileSystem : public platform::FileSystem {
 public:
  FaultyFileSystem(Fault fault, uint64_t fail_at, bool for_good, bool threaded = false)
      : fault_(fault), fail_at_(fail_at), for_good_(for_good), threaded_(threaded) {}

  uint64_t Operations() const { return operations_; }
  bool Injected() const { return injected_ > 0; }
  int OpenFiles() const { return open_files_; }

  std::unique_ptr<platform::InputFile> OpenInput(const std::string& path) override {
    if (Hits(Fault::kReadError)) ThrowIo(platform::FileError::Operation::kOpen, path);
    return std::make_unique<Input>(*this, inner_.OpenInput(path), path);
  }
  std::unique_ptr<platform::OutputFile> CreateOutput(const std::string& path) override {
    return std::make_unique<Output>(*this, inner_.CreateOutput(path));
  }
  bool PathExists(const std::string& path) override { return inner_.PathExists(path); }

 private:
  // Counts one operation of `kind`; true when it is to fail.
  bool Hits(Fault kind) {
    const bool counted = kind == fault_ || (IsWriteFault(kind) && IsWriteFault(fault_));
    if (!counted) return false;
    ++operations_;
    const bool fails = operations_ == fail_at_ || (for_good_ && operations_ > fail_at_);
    injected_ += fails;
    return fails;
  }
  void Missed() { --injected_; }
  [[noreturn]] static void ThrowIo(platform::FileError::Operation operation,
                                   const std::string& path) {
    throw platform::FileError::FromErrno(EIO, operation, path);
  }

  class Input : public platform::InputFile {
   public:
    Input(FaultyFileSystem& owner, std::unique_ptr<platform::InputFile> inner, std::string path)
        : owner_(owner), inner_(std::move(inner)), path_(std::move(path)) {
      ++owner_.open_files_;
    }
    ~Input() override { MarkClosed(); }

    size_t Read(void* buffer, size_t count) override {
      if (owner_.Hits(Fault::kReadError)) ThrowIo(platform::FileError::Operation::kRead, path_);
      if (owner_.Hits(Fault::kShortRead)) {
        const size_t read = inner_->Read(buffer, count);
        if (read == 0) owner_.Missed();  // nothing left to withhold
        return read / 2;                 // the bytes after it are never handed out
      }
      return inner_->Read(buffer, count);
    }
    void Seek(uint64_t offset) override { inner_->Seek(offset); }
    uint64_t Position() const override { return inner_->Position(); }
    uint64_t Length() override {
      if (owner_.Hits(Fault::kReadError)) ThrowIo(platform::FileError::Operation::kRead, path_);
      return inner_->Length();
    }
    void Close() override {
      MarkClosed();
      if (owner_.Hits(Fault::kReadError)) {
        inner_->Abort();
        ThrowIo(platform::FileError::Operation::kRead, path_);
      }
      inner_->Close();
    }
    void Abort() noexcept override {
      MarkClosed();
      inner_->Abort();
    }

   private:
    void MarkClosed() {
      if (open_) --owner_.open_files_;
      open_ = false;
    }
    FaultyFileSystem& owner_;
    std::unique_ptr<platform::InputFile> inner_;
    std::string path_;
    bool open_ = true;
  };

  class Output : public platform::OutputFile {
   public:
    Output(FaultyFileSystem& owner, std::unique_ptr<platform::OutputFile> inner)
        : owner_(owner), inner_(std::move(inner)) {
      ++owner_.open_files_;
    }
    ~Output() override {
      if (open_) --owner_.open_files_;
    }

    bool Write(const void* buffer, size_t count) override {
      if (!owner_.Hits(Fault::kNoSpace)) return inner_->Write(buffer, count);
      if (owner_.fault_ == Fault::kShortWrite) inner_->Write(buffer, count / 2);
      error_ = owner_.fault_ == Fault::kTooLarge ? EFBIG : ENOSPC;
      return false;
    }
    bool Close() override {
      if (open_) --owner_.open_files_;
      open_ = false;
      const bool fails = owner_.Hits(Fault::kNoSpace);
      const bool closed = inner_->Close();
      if (fails) error_ = owner_.fault_ == Fault::kTooLarge ? EFBIG : ENOSPC;
      return closed && !fails;
    }
    int SystemError() const override { return error_ != 0 ? error_ : inner_->SystemError(); }
    bool WritesFromAnyThread() const override { return owner_.threaded_; }

   private:
    FaultyFileSystem& owner_;
    std::unique_ptr<platform::OutputFile> inner_;
    int error_ = 0;
    bool open_ = true;
  };

  platform::PosixFileSystem inner_;
  const Fault fault_;
  const uint64_t fail_at_;
  const bool for_good_;
  const bool threaded_;  // writes come from the stream's writer thread
  uint64_t operations_ = 0;
  int injected_ = 0;
  int open_files_ = 0;
};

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
      WriteBytes(paths_.back(), bytes);
    }
  }

  struct Run {
    bool merged = false;
    MergeReport report;
    std::vector<uint8_t> output;
  };
  Run Merge(platform::FileSystem& file_system) {
    Run run;
    const std::string output = dir_.Path("out" + std::to_string(++outputs_) + ".tsd");
    ChannelSelection selection{{"ECG", true}, {"EEG", true}};
    run.merged = MergeRecordings(output.c_str(), nullptr, paths_, selection,
                                 MergeOptions{&file_system, &run.report, GetParam().buffer});
    run.output = ReadBytes(output);
    return run;
  }
  static std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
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

  TempDir dir_;
  std::vector<std::vector<uint8_t>> inputs_;
  std::vector<std::string> paths_;
  int outputs_ = 0;
};

TEST_P(FaultInjectionTest, EveryFailingOperationEndsTheRunCleanly) {
  const FaultCase& c = GetParam();
  FaultyFileSystem clean(c.fault, 0, false, c.threaded);
  const Run good = Merge(clean);
  ASSERT_TRUE(good.merged) << good.report.errorText;
  ASSERT_GE(clean.Operations(), 2u);

  uint64_t n = 1;
  for (;; ++n) {
    SCOPED_TRACE("failing operation " + std::to_string(n));
    FaultyFileSystem files(c.fault, n, c.for_good, c.threaded);
    const Run run = Merge(files);
    EXPECT_EQ(files.OpenFiles(), 0);
    for (size_t i = 0; i < paths_.size(); ++i) ASSERT_EQ(ReadBytes(paths_[i]), inputs_[i]);
    if (!files.Injected()) {
      // Past the last operation: the run is the clean one again.
      EXPECT_TRUE(run.merged) << run.report.errorText;
      EXPECT_EQ(run.output, good.output);
      break;
    }
    ASSERT_FALSE(run.merged);
    const std::string& text = run.report.errorText;
    const std::string input = FailingInput(text);
    ASSERT_FALSE(input.empty()) << text;

    if (IsWriteFault(c.fault)) {
      EXPECT_EQ(text, input + ": " + kCouldntWriteOutput);
      EXPECT_EQ(run.report.systemError, c.fault == Fault::kTooLarge ? EFBIG : ENOSPC);
      // The disk refused: nothing after the refusal, not even the trailer, reaches it.
      EXPECT_TRUE(IsPrefix(run.output, good.output));
      continue;
    }
    if (c.fault == Fault::kReadError) {
      EXPECT_THAT(text, HasSubstr(std::strerror(EIO)));
      EXPECT_EQ(run.report.systemError, EIO);
    } else {
      EXPECT_THAT(text, StartsWith(input + ": "));
      EXPECT_THAT(text.substr(input.size() + 2),
                  AnyOf(StartsWith("unexpected end of file; "), kCouldntReadHeader));
    }
    const std::string trailer = "\n" + std::string(kFatalError) + text + "\n";
    ASSERT_THAT(std::string(run.output.begin(), run.output.end()), EndsWith(trailer));
    const std::vector<uint8_t> before(run.output.begin(), run.output.end() - trailer.size());
    EXPECT_TRUE(IsPrefix(before, good.output));
  }
  EXPECT_EQ(n, clean.Operations() + 1);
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
class ShrunkInputFileSystem : public platform::FileSystem {
 public:
  std::unique_ptr<platform::InputFile> OpenInput(const std::string& path) override {
    class Longer : public platform::InputFile {
     public:
      explicit Longer(std::unique_ptr<platform::InputFile> inner) : inner_(std::move(inner)) {}
      size_t Read(void* buffer, size_t count) override { return inner_->Read(buffer, count); }
      void Seek(uint64_t offset) override { inner_->Seek(offset); }
      uint64_t Position() const override { return inner_->Position(); }
      uint64_t Length() override { return inner_->Length() + 64; }  // as it was at the open
      void Close() override { inner_->Close(); }
      void Abort() noexcept override { inner_->Abort(); }

     private:
      std::unique_ptr<platform::InputFile> inner_;
    };
    return std::make_unique<Longer>(inner_.OpenInput(path));
  }
  std::unique_ptr<platform::OutputFile> CreateOutput(const std::string& path) override {
    return inner_.CreateOutput(path);
  }
  bool PathExists(const std::string& path) override { return inner_.PathExists(path); }

 private:
  platform::PosixFileSystem inner_;
};

TEST(ShrunkInputTest, InputEndingBeforeItsLengthFails) {
  TempDir dir;
  const auto recordings = ThreeRecordings();
  const std::vector<std::string> paths = {dir.Path("a.tsd"), dir.Path("b.tsd")};
  WriteBytes(paths[0], recordings[0]);
  WriteBytes(paths[1], recordings[1]);
  ShrunkInputFileSystem files;
  ChannelSelection selection{{"EEG", true}};
  MergeReport report;
  const std::string output = dir.Path("out.tsd");
  EXPECT_FALSE(
      MergeRecordings(output.c_str(), nullptr, paths, selection, MergeOptions{&files, &report}));
  EXPECT_EQ(report.errorText, paths[0] + ": " + kInputShrank);
}

}  // namespace
