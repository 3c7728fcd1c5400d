// Every way a merge run fails: the exact text, the trailer left at the end of the output, and
// the last calls the progress object sees.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "instrumented_file_system.h"
#include "merge_test_support.h"

namespace merge_test {
namespace {

std::vector<uint8_t> Header() {
  RecordingBuilder builder;
  return builder.Build();
}

std::vector<uint8_t> HeaderWithU32(size_t at, uint32_t value, std::vector<uint8_t> h = Header()) {
  byte_order::WriteU32(h.data() + at, value);
  return h;
}

std::vector<uint8_t> HeaderWithU16(size_t at, uint16_t value, std::vector<uint8_t> h = Header()) {
  byte_order::WriteU16(h.data() + at, value);
  return h;
}

std::vector<uint8_t> BadMagic(std::vector<uint8_t> h = Header()) {
  h[3] = '3';
  return h;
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
  std::vector<uint8_t> prefix(4 + body, 0x11);
  byte_order::WriteU16(prefix.data(), kTagFilter);
  byte_order::WriteU16(prefix.data() + 2, size);
  return Concat(Header(), prefix);
}

// The last calls of a failed run: the error as given to ReportError (which logs it), then Finish.
std::vector<std::string> FailedEnding(const std::string& text) {
  return {"Error " + text, "Add " + text, "Finish failed"};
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
  EXPECT_EQ(result.report.errorText, text);
  EXPECT_EQ(ToText(result.output), ToText(alone.output) + Trailer(text));
  const std::vector<std::string> calls = CallsWithoutPositions(result.progress.calls);
  EXPECT_EQ(Tail(calls, 3), FailedEnding(text));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Finish failed"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Add Ready"), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    EveryMessage, InputFailure,
    ::testing::Values(
        FailureCase{"EmptyFile", {}, "Couldn't read file header"},
        FailureCase{"HeaderOf511Bytes", Truncated(Header(), 511), "Couldn't read file header"},
        FailureCase{"Magic", BadMagic(), "File header not recognized... This is not a HX-KOR file."},
        FailureCase{"ByteOrder", HeaderWithU32(4, 0x01020304), "Byte endian mode not supported"},
        FailureCase{"HeaderTag0101", HeaderWithU16(8, 0x0101), "Illegal header tag"},
        FailureCase{"Version2", HeaderWithU32(144, 2), "Unsupported file version"},
        FailureCase{"VersionAllOnes", HeaderWithU32(144, 0xFFFFFFFF), "Unsupported file version"},
        FailureCase{"Channels22", HeaderWithU32(140, 22), "Too many channels"},
        FailureCase{"ChannelsHighBit", HeaderWithU32(140, 0x80000000), "Too many channels"},
        // With several faults the first check in order names the failure.
        FailureCase{"MagicBeforeByteOrder", BadMagic(HeaderWithU32(4, 0)), "File header not recognized... This is not a HX-KOR file."},
        FailureCase{"ByteOrderBeforeTag", HeaderWithU32(4, 0, HeaderWithU16(8, 2)), "Byte endian mode not supported"},
        FailureCase{"TagBeforeVersion", HeaderWithU16(8, 0, HeaderWithU32(144, 7)), "Illegal header tag"},
        FailureCase{"VersionBeforeChannels", HeaderWithU32(144, 2, HeaderWithU32(140, 99)), "Unsupported file version"},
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

TEST_F(MergeTest, HeaderLimitsThatAreAcceptedDoNotFail) {
  std::vector<std::string> files;
  for (const auto& bytes : {HeaderWithU32(144, 0), HeaderWithU32(140, 21)})
    files.push_back(Write(bytes));
  files.push_back(Write(Concat(Header(), PacketBytes(kTagFilter, std::vector<uint8_t>(16380, 1)))));
  files.push_back(Write(Concat(Header(), PacketBytes(kTagFilter, {}))));

  MergeResult result = Merge(files, {});

  EXPECT_TRUE(result.ok) << result.report.errorText;
  EXPECT_EQ(result.output.size(), 512u + 16384u + 4u);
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
  EXPECT_EQ(result.report.errorText, text);
  EXPECT_EQ(result.report.systemError, ENOENT);
  EXPECT_EQ(ToText(result.output), ToText(alone.output) + Trailer(text));
  EXPECT_EQ(Tail(CallsWithoutPositions(result.progress.calls), 3), FailedEnding(text));
}

TEST_F(MergeTest, ReadFailureFailsWithTheFileErrorTextAndClosesTheInput) {
  RecordingBuilder one = OneSegment(0, 0), two = OneSegment(60, 60000);
  const std::string first = Write(one), second = Write(two);
  InstrumentedFileSystem files(platform::DefaultFileSystem());
  files.faults.read_error = EIO;
  // Reads ask for the whole buffer: this lets the first file through and fails the second.
  files.faults.read_error_after = std::filesystem::file_size(first) + (1u << 20) - 1;

  MergeResult result = Merge({first, second}, {{"EEG", true}}, &files);

  EXPECT_FALSE(result.ok);
  const std::string text =
      platform::FileError::FromErrno(EIO, platform::FileError::Operation::kRead, second).Text();
  EXPECT_EQ(text.rfind("An error occurred while reading " + second, 0), 0u) << text;
  EXPECT_EQ(result.report.errorText, text);
  EXPECT_EQ(result.report.systemError, EIO);
  EXPECT_TRUE(EndsWith(result.output, Trailer(text)));
  EXPECT_EQ(Tail(CallsWithoutPositions(result.progress.calls), 3), FailedEnding(text));
  EXPECT_EQ(files.OpenInputs(), 0);
}

// A run that never gets an output: it fails with `text` (which starts with ": ", no file being
// current yet), and its progress calls end there, with no trailer anywhere.
void ExpectFailedWithoutOutput(const MergeResult& result, const std::string& output,
                               const std::string& text) {
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.report.errorText, text);
  const std::vector<std::string> calls = {
      "Reset",         "Position 0",  "Add Creating output file: " + output,
      "Error " + text, "Add " + text, "Finish failed"};
  EXPECT_EQ(result.progress.calls, calls);
}

TEST_F(MergeTest, ExistingOutputIsNeverTouched) {
  RecordingBuilder one = OneSegment(0, 0);
  const std::string input = Write(one);
  const std::string output = dir_.Path("existing.tsd");
  WriteBytes(output, {'k', 'e', 'e', 'p'});
  std::filesystem::create_directory(dir_.Path("folder.tsd"));
  InstrumentedFileSystem files(platform::DefaultFileSystem());

  for (const std::string& path : {output, dir_.Path("folder.tsd")}) {
    ChannelSelection selection{{"EEG", true}};
    MergeResult result = MergeInto(path, {input}, selection, &files);

    ExpectFailedWithoutOutput(result, path, ": Aborted: output file already exists");
  }
  EXPECT_EQ(ReadFileBytes(output), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path("folder.tsd")));
  EXPECT_EQ(files.BytesRead(), 0u);
}

// A file that appears between the existence check and the creation: never opened or truncated.
class LateOutputFileSystem : public platform::FileSystem {
 public:
  std::unique_ptr<platform::InputFile> OpenInput(const std::string& path) override {
    return platform::DefaultFileSystem().OpenInput(path);
  }
  std::unique_ptr<platform::OutputFile> CreateOutput(const std::string& path) override {
    WriteBytes(path, {'l', 'a', 't', 'e'});
    return platform::DefaultFileSystem().CreateOutput(path);
  }
  bool PathExists(const std::string& path) override {
    return platform::DefaultFileSystem().PathExists(path);
  }
};

TEST_F(MergeTest, OutputThatAppearsAfterTheCheckIsNeverTruncated) {
  RecordingBuilder one = OneSegment(0, 0);
  const std::string input = Write(one);
  const std::string output = dir_.Path("late.tsd");
  LateOutputFileSystem files;
  ChannelSelection selection{{"EEG", true}};

  MergeResult result = MergeInto(output, {input}, selection, &files);

  ExpectFailedWithoutOutput(result, output, ": Aborted: output file already exists");
  EXPECT_EQ(ReadFileBytes(output), (std::vector<uint8_t>{'l', 'a', 't', 'e'}));
}

TEST_F(MergeTest, OutputThatCannotBeCreatedFails) {
  RecordingBuilder one = OneSegment(0, 0);
  const std::string input = Write(one);
  const std::string output = dir_.Path("no-such-folder/out.tsd");
  ChannelSelection selection{{"EEG", true}};

  MergeResult result = MergeInto(output, {input}, selection);

  ExpectFailedWithoutOutput(result, output, ": Cannot open output file");
  EXPECT_EQ(result.report.systemError, ENOENT);
  EXPECT_FALSE(std::filesystem::exists(output));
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
    MemoryOutputFileSystem files;
    files.output.fail_writes_after = c.fail_writes_after;
    files.output.fail_close = c.fail_close;
    files.output.error = c.error;

    MergeResult result = Merge({first, second}, {{"EEG", true}}, &files);

    EXPECT_FALSE(result.ok);
    const std::string text = second + ": ERROR: Couldn't write to output file";
    EXPECT_EQ(result.report.errorText, text);
    EXPECT_EQ(result.report.systemError, c.error);
    const std::vector<std::string> calls = CallsWithoutPositions(result.progress.calls);
    EXPECT_EQ(Tail(calls, 3), FailedEnding(text));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Add Ready"), 0);
    EXPECT_TRUE(files.output.closed);
  }
}

TEST_F(MergeTest, WriteFailureInTheMiddleStopsTheRunAtOnce) {
  // About 3 MiB of data, so the output stream writes long before the end of the first file.
  RecordingBuilder big;
  big.Channel({.name = "EEG", .index = 0x8000});
  for (int i = 0; i < 400; ++i) big.Data(0, 4000);
  RecordingBuilder two = OneSegment(60, 60000);
  const std::string first = Write(big), second = Write(two);
  MemoryOutputFileSystem files;
  files.output.fail_writes_after = 1 << 20;
  files.output.error = ENOSPC;

  MergeResult result = Merge({first, second}, {{"EEG", true}}, &files);

  EXPECT_FALSE(result.ok);
  const std::string text = first + ": ERROR: Couldn't write to output file";
  EXPECT_EQ(result.report.errorText, text);
  EXPECT_EQ(result.report.systemError, ENOSPC);
  EXPECT_EQ(files.opened, std::vector<std::string>{first});
  EXPECT_EQ(Tail(CallsWithoutPositions(result.progress.calls), 3), FailedEnding(text));
  EXPECT_LE(files.output.bytes.size(), 1u << 20);
}

// An input made of a prefix, one packet repeated many times, and a suffix, produced as it is
// read, so a recording of several GiB costs no disk.
class RepeatingInput : public platform::InputFile {
 public:
  RepeatingInput(std::vector<uint8_t> prefix, std::vector<uint8_t> packet, uint64_t repeat,
                 std::vector<uint8_t> suffix)
      : prefix_(std::move(prefix)),
        packet_(std::move(packet)),
        repeat_(repeat),
        suffix_(std::move(suffix)) {}

  size_t Read(void* buffer, size_t count) override {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count && position_ < Length()) {
      const uint64_t repeated_end = prefix_.size() + repeat_ * packet_.size();
      const uint8_t* from;
      uint64_t left;
      if (position_ < prefix_.size()) {
        from = prefix_.data() + position_;
        left = prefix_.size() - position_;
      } else if (position_ < repeated_end) {
        const uint64_t in_packet = (position_ - prefix_.size()) % packet_.size();
        from = packet_.data() + in_packet;
        left = packet_.size() - in_packet;
      } else {
        from = suffix_.data() + (position_ - repeated_end);
        left = suffix_.size() - (position_ - repeated_end);
      }
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, count - done));
      std::memcpy(out + done, from, n);
      done += n;
      position_ += n;
    }
    return done;
  }
  void Seek(uint64_t offset) override { position_ = offset; }
  uint64_t Position() const override { return position_; }
  uint64_t Length() override { return prefix_.size() + repeat_ * packet_.size() + suffix_.size(); }
  void Close() override {}
  void Abort() noexcept override {}

 private:
  std::vector<uint8_t> prefix_, packet_;
  uint64_t repeat_;
  std::vector<uint8_t> suffix_;
  uint64_t position_ = 0;
};

// Counts what is written and keeps only the end of it.
class CountingOutputFileSystem : public platform::FileSystem {
 public:
  explicit CountingOutputFileSystem(std::unique_ptr<platform::InputFile> input)
      : input_(std::move(input)) {}
  std::unique_ptr<platform::InputFile> OpenInput(const std::string&) override {
    return std::move(input_);
  }
  std::unique_ptr<platform::OutputFile> CreateOutput(const std::string&) override {
    return std::make_unique<File>(*this);
  }
  bool PathExists(const std::string&) override { return false; }

  uint64_t written = 0;
  std::vector<uint8_t> tail;

 private:
  class File : public platform::OutputFile {
   public:
    explicit File(CountingOutputFileSystem& owner) : owner_(owner) {}
    bool Write(const void* buffer, size_t count) override {
      const auto* bytes = static_cast<const uint8_t*>(buffer);
      owner_.written += count;
      owner_.tail.insert(owner_.tail.end(), bytes + count - std::min<size_t>(count, 4096),
                         bytes + count);
      if (owner_.tail.size() > 4096)
        owner_.tail.erase(owner_.tail.begin(), owner_.tail.end() - 4096);
      return true;
    }
    bool Close() override { return true; }
    int SystemError() const override { return 0; }

   private:
    CountingOutputFileSystem& owner_;
  };

  std::unique_ptr<platform::InputFile> input_;
};

// 4 GiB of data in one segment: its summary still links correctly, but the start packet after
// it would have to record an offset beyond 32 bits, so the run ends there.
TEST_F(MergeTest, OffsetsBeyond4GiBFailTheRunInsteadOfWritingWrongLinks) {
  RecordingBuilder prefix;
  prefix.Channel({.name = "EEG", .index = 0x8000});
  prefix.Start(0, StampAt(0));
  std::vector<uint8_t> head = prefix.Build();
  const std::vector<uint8_t> data = PacketBytes(0x8000, std::vector<uint8_t>(16380, 0x42));
  constexpr uint64_t kRepeat = (uint64_t{1} << 32) / 16384;
  std::vector<uint8_t> tail = RecordingBuilder::SummaryBytes(
      {.tick = 1000, .stopTime = StampAt(1), .epochCount = 1}, 576, 0);
  std::vector<uint8_t> next_start(24, 0);
  byte_order::WriteU16(next_start.data(), kTagStart);
  byte_order::WriteU16(next_start.data() + 2, 24);
  StampAt(2).ToBytes(next_start.data() + 16);
  tail.insert(tail.end(), next_start.begin(), next_start.end());
  CountingOutputFileSystem files(std::make_unique<RepeatingInput>(head, data, kRepeat, tail));
  ChannelSelection selection{{"EEG", true}};

  const bool ok =
      MergeRecordings("/nowhere/out.tsd", nullptr, {"big.tsd"}, selection, MergeOptions{&files});

  EXPECT_FALSE(ok);
  const uint64_t summary_offset = head.size() + kRepeat * data.size();
  ASSERT_GT(summary_offset, uint64_t{1} << 32);
  const std::string trailer = Trailer(
      "big.tsd: ERROR: merged file reaches 4 GiB; segment offsets beyond it cannot be recorded");
  EXPECT_EQ(files.written, summary_offset + 64 + trailer.size());
  ASSERT_GE(files.tail.size(), 64 + trailer.size());
  EXPECT_TRUE(EndsWith(files.tail, trailer));
  // The summary went out whole and correctly linked; the start packet after it did not.
  const uint8_t* summary = files.tail.data() + files.tail.size() - trailer.size() - 64;
  EXPECT_EQ(byte_order::ReadU16(summary), kTagSummary);
  EXPECT_EQ(byte_order::ReadU32(summary + KorSummary::kStartPacketOffsetOffset), 576u);
  EXPECT_EQ(byte_order::ReadU32(summary + KorSummary::kPreviousSummaryOffsetOffset), 0u);
}

}  // namespace
}  // namespace merge_test
