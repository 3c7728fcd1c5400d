/*
 * Tests RecordingHeaderReader's Open on files built byte by byte with RecordingBuilder: a file
 * header, channel headers, then a summary at the end. The cases check each rejection message,
 * prefixed with the path unless the platform gave it. They also check what Header, Summary,
 * Channel and ChannelSlot hold after a failed open or a close, and that no file stays open.
 * FakeFileSystem wraps the real one, counts open files and bytes read, and can make chosen
 * operations fail. Compose functions are builder edits chained with Then and applied by Recording
 * before the closing summary is added.
 */
#include "recording/header_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <new>
#include <random>

#include "platform/file_error.h"
#include "samples/recording_builder.h"
#include "support/denied_file.h"
#include "support/fake_file_system.h"
#include "support/files.h"
#include "support/header_faults.h"
#include "support/temp_dir.h"

namespace {

using Compose = std::function<void(RecordingBuilder&)>;

// kHeaderSize plus kSummarySize gives the 576 bytes checked at the end of the first test.
constexpr uint64_t kHeaderSize = KorFileHeader::kSize;
constexpr uint64_t kChannelSize = KorChannelHeader::kSize;
constexpr uint64_t kSummarySize = KorSummary::kSize;

// Shows where the open file stands.
class Parser : public RecordingHeaderReader {
 public:
  using RecordingHeaderReader::RecordingHeaderReader;
  // Lets tests confirm that Open leaves the file right after the last channel header, even though
  // it also read the summary.
  uint64_t FilePosition() const { return File()->Position(); }
};

// The name is C plus the channel number with the 0x8000 bit masked off, so 0x8002 and 0x0002 both
// give C2.
KorChannelHeader ChannelWithIndex(uint16_t index) {
  return RecordingBuilder::ChannelHeader(
      {.name = "C" + std::to_string(index & 0x7FFF), .unit = "uV", .index = index});
}

// Starts from a valid header and overwrites only tag and size, so framing is the only fault.
KorChannelHeader ChannelWithFraming(uint16_t tag, uint16_t size) {
  KorChannelHeader channel = ChannelWithIndex(0x8000);
  channel.setTag(tag);
  channel.setSize(size);
  return channel;
}

// Each header goes through RawChannelHeader as already built, with any invalid field left in.
Compose Channels(std::vector<KorChannelHeader> channels) {
  return [channels](RecordingBuilder& builder) {
    for (const KorChannelHeader& channel : channels) builder.RawChannelHeader(channel);
  };
}

Compose ChannelIndexes(std::vector<uint16_t> indexes) {
  std::vector<KorChannelHeader> channels;
  for (uint16_t index : indexes) channels.push_back(ChannelWithIndex(index));
  return Channels(channels);
}

Compose EditHeader(std::function<void(KorFileHeader&)> edit) {
  // The edit acts on the builder's own header, so it changes what Build writes.
  return [edit](RecordingBuilder& builder) { edit(builder.header()); };
}

Compose Then(Compose first, Compose second) {
  return [first, second](RecordingBuilder& builder) {
    first(builder);
    second(builder);
  };
}

const Compose kNothing = [](RecordingBuilder&) {};

// The header and channel headers that `compose` sets up, then a closing summary.
std::vector<uint8_t> Recording(const Compose& compose) {
  RecordingBuilder builder;
  compose(builder);
  builder.Summary({});
  return builder.Build();
}

std::vector<uint8_t> WithoutSummary(const Compose& compose) {
  RecordingBuilder builder;
  compose(builder);
  return builder.Build();
}

// Only the four signature bytes of default summary bytes are replaced, so the signature is the one
// thing that can fail. The size-5 array takes a string literal whose terminator is not copied.
std::vector<uint8_t> WithSummarySignature(const char (&signature)[5]) {
  std::vector<uint8_t> summary = RecordingBuilder::SummaryBytes({}, 0, 0);
  std::copy(signature, signature + 4, summary.begin() + KorSummary::kSignatureOffset);
  RecordingBuilder builder;
  // The summary is appended as raw bytes after one valid channel header.
  builder.Channel({.name = "EEG", .index = 0x8000}).Bytes(summary);
  return builder.Build();
}

// The vector is taken by value, so the caller's copy is untouched, and shrinking keeps the leading
// bytes.
std::vector<uint8_t> FirstBytes(std::vector<uint8_t> bytes, size_t count) {
  bytes.resize(count);
  return bytes;
}

std::vector<uint8_t> Garbage(size_t count) {
  // A fixed seed makes the garbage identical on every run, so any failure repeats.
  std::mt19937 random(20120620);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

class ReaderTest : public testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_.Path(name);
    test_support::WriteBytes(path, bytes);
    return path;
  }

  test_support::TempDir dir_;
  // Real files are used through the default file system, while open files and bytes read are
  // counted and faults can be injected.
  test_support::FakeFileSystem files_{&platform::DefaultFileSystem()};
};

TEST_F(ReaderTest, ChecksEveryRuleWithItsOwnMessage) {
  const char* kHeaderRead = "Couldn't read file header";
  const char* kChannelRead = "Couldn't read channel header";
  const char* kChannelFraming = "Channel header not recognized";
  const char* kNoIndex = "Valid channel index required";
  const char* kBadIndex = "Illegal channel index in channel header";
  const char* kSummary = "Failed to read Summary information at end of file";

  // Indexes 0x8000 to 0x8014 cover channel numbers 0 to 20; the 0x8014 and 0x8015 rows show 20 is
  // the highest allowed.
  std::vector<uint16_t> all21;
  for (uint16_t n = 0; n < 21; ++n) all21.push_back(static_cast<uint16_t>(0x8000 | n));
  auto version = [](uint32_t v) { return EditHeader([v](KorFileHeader& h) { h.setVersion(v); }); };
  // With count(2) and one channel header written, the reader treats whatever follows as the second
  // header. Without a summary that is the end of the file; with one it is the summary's bytes,
  // which fail framing.
  auto count = [](uint32_t n) { return [n](RecordingBuilder& b) { b.HeaderChannelCount(n); }; };

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;  // null: opens
    // The number of channel headers expected after a successful open.
    size_t channels = 0;
  } cases[] = {
      {"header and summary only (576 bytes)", Recording(kNothing), nullptr},
      {"empty file", {}, kHeaderRead},
      {"511 header bytes", FirstBytes(Recording(kNothing), 511), kHeaderRead},
      {"version 0", Recording(version(0)), nullptr},
      {"21 channels", Recording(ChannelIndexes(all21)), nullptr, 21},
      {"channel headers cut short", WithoutSummary(Then(count(2), ChannelIndexes({0x8000}))),
       kChannelRead},
      {"channel header of size 63", Recording(Channels({ChannelWithFraming(2, 63)})),
       kChannelFraming},
      {"channel header of tag 3", Recording(Channels({ChannelWithFraming(3, 64)})),
       kChannelFraming},
      {"summary read as a missing channel header",
       Recording(Then(count(2), ChannelIndexes({0x8000}))), kChannelFraming},
      {"index 0xFFFF", Recording(ChannelIndexes({0xFFFF})), kNoIndex},
      {"index 0x8014 (channel 20)", Recording(ChannelIndexes({0x8014})), nullptr, 1},
      {"index 0x8015", Recording(ChannelIndexes({0x8015})), kBadIndex},
      {"index 0x7FFF", Recording(ChannelIndexes({0x7FFF})), kBadIndex},
      {"index 0x0005 without the data bit", Recording(ChannelIndexes({0x0005})), nullptr, 1},
      {"indexes 0x8003 and 0x0003", Recording(ChannelIndexes({0x8003, 0x0003})), kBadIndex},
      {"signature SUMY", WithSummarySignature("SUMY"), nullptr, 1},
      {"signature SUMZ", WithSummarySignature("SUMZ"), kSummary},
      {"signature TUMY", WithSummarySignature("TUMY"), kSummary},
      {"no summary", WithoutSummary(ChannelIndexes({0x8000})), kSummary},
      {"damaged packet stream",
       Recording(Then(ChannelIndexes({0x8000}),
                      [](RecordingBuilder& b) {
                        // Packet data after the channel headers is not examined by Open, so a
                        // packet followed by 1000 random bytes still opens.
                        b.PacketWithSize(0x8007, 3, {1, 2, 3}).Bytes(Garbage(1000));
                      })),
       nullptr, 1},
  };

  // The number gives each case its own file name.
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh file each time: rewriting one in place makes the file system flush it.
    std::string path = Write("case" + std::to_string(++number) + ".tsd", c.bytes);
    // A fresh parser per case keeps state from an earlier open from carrying over.
    Parser parser(files_);
    if (c.message == nullptr) {
      ASSERT_TRUE(parser.Open(path)) << parser.ErrorText();
      EXPECT_EQ(parser.ErrorText(), "");
      EXPECT_EQ(parser.ChannelCount(), c.channels);
      EXPECT_TRUE(parser.IsOpen());
      // A successful open leaves the position right after the last channel header.
      EXPECT_EQ(parser.FilePosition(), kHeaderSize + kChannelSize * c.channels);
    } else {
      EXPECT_FALSE(parser.Open(path));
      // Rule failures carry the path and a colon before the message.
      EXPECT_EQ(parser.ErrorText(), path + ": " + c.message);
      EXPECT_FALSE(parser.IsOpen());
      // Every failed open must have closed its file.
      EXPECT_EQ(files_.OpenFiles(), 0);
    }
  }
  // The minimal file is header plus summary, with no channels.
  EXPECT_EQ(Recording(kNothing).size(), 576u);
}

// The rows the merge and the checker run too; the reader gives each in its own words.
TEST_F(ReaderTest, RejectsEveryHeaderFaultInItsWords) {
  for (const test_support::HeaderFault& fault : test_support::HeaderFaults()) {
    SCOPED_TRACE(fault.name);
    // Each fault writes to a file named after it, so rows never share a file.
    const std::string path = Write(std::string(fault.name) + ".tsd", Recording(fault.edit));
    Parser parser(files_);
    EXPECT_FALSE(parser.Open(path));
    EXPECT_EQ(parser.ErrorText(), path + ": " + fault.reader_text);
    EXPECT_FALSE(parser.IsOpen());
    EXPECT_EQ(files_.OpenFiles(), 0);
  }
}

TEST_F(ReaderTest, MissingFileGivesThePlatformTextAndKeepsThePath) {
  std::string missing = dir_.Path("missing.tsd");
  Parser fresh(files_);
  EXPECT_FALSE(fresh.Open(missing));
  EXPECT_EQ(fresh.ErrorText(), missing + " was not found.");
  // The path is recorded only once the file itself opens, so a missing file leaves FilePath as it
  // was: empty here, the earlier file's path below.
  EXPECT_EQ(fresh.FilePath(), "");

  std::string good = Write("good.tsd", Recording(kNothing));
  Parser used(files_);
  ASSERT_TRUE(used.Open(good));
  used.Close(false);
  EXPECT_FALSE(used.Open(missing));
  EXPECT_EQ(used.ErrorText(), missing + " was not found.");
  EXPECT_EQ(used.FilePath(), good);
  EXPECT_EQ(files_.OpenFiles(), 0);
}

TEST_F(ReaderTest, DeniedFileGivesThePlatformText) {
  std::string path = Write("denied.tsd", Recording(kNothing));
  // Only kOpenInput fails, with EACCES, so the text comes from the platform error rather than the
  // file's content.
  files_.Fail({.operations = {test_support::Operation::kOpenInput}, .error = EACCES});
  Parser parser(files_);
  EXPECT_FALSE(parser.Open(path));
  EXPECT_EQ(parser.ErrorText(), "Access to " + path + " was denied.");
}

TEST_F(ReaderTest, UnreadableModeIsDeniedByTheSystem) {
  std::string path = Write("mode000.tsd", Recording(kNothing));
  // The parser is built without the fake, so the system itself must refuse the mode-0 file.
  const test_support::ScopedDeniedFile denied(path);
  ASSERT_TRUE(denied.Ok());
  Parser parser;
  EXPECT_FALSE(parser.Open(path));
  EXPECT_EQ(parser.ErrorText(), "Access to " + path + " was denied.");
}

TEST_F(ReaderTest, ReadFailureGivesThePlatformTextAndClosesTheFile) {
  std::string path = Write("eio.tsd", Recording(ChannelIndexes({0x8000})));
  files_.FailReadsAfter(kHeaderSize, EIO);  // the channel header read fails
  Parser parser(files_);
  EXPECT_FALSE(parser.Open(path));
  // A platform failure comes through as the platform's text, which already names the path; the
  // reader adds no prefix.
  EXPECT_EQ(
      parser.ErrorText(),
      platform::FileError::FromErrno(EIO, platform::FileError::Operation::kRead, path).Text());
  // rfind from position 0 tests whether the text starts with the prefix.
  EXPECT_EQ(parser.ErrorText().rfind(path + ": ", 0), std::string::npos);
  EXPECT_FALSE(parser.IsOpen());
  EXPECT_EQ(files_.OpenFiles(), 0);
  ASSERT_NE(parser.Header(), nullptr);  // read before the failure
}

TEST_F(ReaderTest, ExhaustedMemoryFailsWithoutText) {
  test_support::FakeFileSystem out_of_memory;
  // Every file operation throws bad_alloc; Open must turn that into false with no text instead of
  // letting it escape.
  out_of_memory.before = [](test_support::Operation, const std::string&) {
    throw std::bad_alloc();
  };
  Parser parser(out_of_memory);
  EXPECT_FALSE(parser.Open(dir_.Path("any.tsd")));
  EXPECT_EQ(parser.ErrorText(), "");
  EXPECT_FALSE(parser.IsOpen());
}

// After a version failure the header and summary remain readable, but no channel headers are kept,
// so ChannelCount is 0.
TEST_F(ReaderTest, FailedOpenKeepsWhatItReadBeforeTheFailingCheck) {
  std::string path =
      Write("v2.tsd", Recording(Then(EditHeader([](KorFileHeader& h) { h.setVersion(2); }),
                                     ChannelIndexes({0x8000}))));
  Parser parser(files_);
  EXPECT_FALSE(parser.Open(path));
  ASSERT_NE(parser.Header(), nullptr);
  EXPECT_EQ(parser.Header()->tag(), 1);
  EXPECT_EQ(parser.Header()->version(), 2u);
  EXPECT_EQ(parser.Header()->subjectId(), "SUBJ-001");
  ASSERT_NE(parser.Summary(), nullptr);
  EXPECT_EQ(parser.Summary()->bytes, KorSummary().bytes);
  EXPECT_EQ(parser.ChannelCount(), 0u);
  EXPECT_EQ(parser.FilePath(), path);

  // A header whose tag failed is there too, but no longer available.
  std::string bad_tag =
      Write("tag.tsd", Recording(EditHeader([](KorFileHeader& h) { h.setTag(2); })));
  // After a bad tag, Header and Summary are null although the header bytes were read.
  EXPECT_FALSE(parser.Open(bad_tag));
  EXPECT_EQ(parser.Header(), nullptr);
  EXPECT_EQ(parser.Summary(), nullptr);
}

TEST_F(ReaderTest, ChannelListKeepsItsLengthAfterAFailureInsideIt) {
  // 0x8002 and 0x0002 both name channel 2, so the third header is rejected. The list still has
  // four entries, the last a default header that was never read.
  std::string path = Write("dup.tsd", Recording(ChannelIndexes({0x8002, 0x8001, 0x0002, 0x8004})));
  Parser parser(files_);
  EXPECT_FALSE(parser.Open(path));
  EXPECT_EQ(parser.ErrorText(), path + ": Illegal channel index in channel header");
  ASSERT_EQ(parser.ChannelCount(), 4u);
  EXPECT_EQ(parser.Channel(0).name(), "C2");
  EXPECT_EQ(parser.Channel(1).name(), "C1");
  EXPECT_EQ(parser.Channel(2).index(), 0x0002);  // read, then rejected
  EXPECT_EQ(parser.Channel(3).bytes, KorChannelHeader().bytes);
  // ChannelSlot maps a channel number to its place in the list: 2 to 0, 1 to 1, and 4, never read,
  // to -1.
  EXPECT_EQ(parser.ChannelSlot(2), 0);
  EXPECT_EQ(parser.ChannelSlot(1), 1);
  EXPECT_EQ(parser.ChannelSlot(4), -1);
}

TEST_F(ReaderTest, CloseKeepsOrClearsTheData) {
  RecordingBuilder builder;
  builder.Channel({.name = "EEG", .index = 0x8003})
      .Channel({.name = "EMG", .index = 0x8001})
      .Summary({.eventCount = 7});
  std::string path = Write("two.tsd", builder.Build());
  Parser parser(files_);
  ASSERT_TRUE(parser.Open(path));

  // Close(false) releases the file but keeps header, summary and channels for later queries.
  parser.Close(false);
  EXPECT_FALSE(parser.IsOpen());
  EXPECT_EQ(files_.OpenFiles(), 0);
  ASSERT_NE(parser.Header(), nullptr);
  ASSERT_NE(parser.Summary(), nullptr);
  EXPECT_EQ(parser.Summary()->eventCount(), 7u);
  ASSERT_EQ(parser.ChannelCount(), 2u);
  EXPECT_EQ(parser.Channel(1).name(), "EMG");
  // Channel 3 belongs to EEG, the first header, so its slot is 0.
  EXPECT_EQ(parser.ChannelSlot(3), 0);

  // Close(true) also drops the data, while FilePath survives.
  parser.Close(true);
  EXPECT_EQ(parser.Header(), nullptr);
  EXPECT_EQ(parser.Summary(), nullptr);
  EXPECT_EQ(parser.ChannelCount(), 0u);
  EXPECT_EQ(parser.ChannelSlot(3), -1);
  EXPECT_EQ(parser.FilePath(), path);
}

TEST_F(ReaderTest, ClearingCloseKeepsPathAndErrorText) {
  std::string path =
      Write("v2.tsd", Recording(EditHeader([](KorFileHeader& h) { h.setVersion(2); })));
  Parser parser(files_);
  EXPECT_FALSE(parser.Open(path));
  // A clearing close after a failed open keeps the error text, so the cause stays available.
  parser.Close(true);
  EXPECT_EQ(parser.Header(), nullptr);
  EXPECT_EQ(parser.ErrorText(), path + ": Unsupported file version");
  EXPECT_EQ(parser.FilePath(), path);
}

TEST_F(ReaderTest, SecondOpenWhileOpenFailsAndClosesTheFirstFile) {
  std::string first = Write("first.tsd", Recording(ChannelIndexes({0x8000})));
  std::string second = Write("second.tsd", Recording(kNothing));
  Parser parser(files_);
  ASSERT_TRUE(parser.Open(first));

  // Opening while a file is open is an error in itself: the first file is closed and cleared, its
  // path kept, and the message names the second path.
  EXPECT_FALSE(parser.Open(second));
  EXPECT_EQ(parser.ErrorText(), second + ": File is not closed");
  EXPECT_FALSE(parser.IsOpen());
  EXPECT_EQ(files_.OpenFiles(), 0);
  EXPECT_EQ(parser.FilePath(), first);
  EXPECT_EQ(parser.Header(), nullptr);
  EXPECT_EQ(parser.ChannelCount(), 0u);

  // Nothing is left behind that stops the next open.
  EXPECT_TRUE(parser.Open(second));
  // The failed call left nothing open, so this open succeeds and takes the new path.
  EXPECT_EQ(parser.FilePath(), second);
}

TEST_F(ReaderTest, OpenAfterCloseReplacesTheData) {
  std::string two = Write("two.tsd", Recording(ChannelIndexes({0x8000, 0x8001})));
  std::string none = Write("none.tsd", Recording(kNothing));
  Parser parser(files_);
  ASSERT_TRUE(parser.Open(two));
  parser.Close(false);
  ASSERT_TRUE(parser.Open(none));
  EXPECT_EQ(parser.ChannelCount(), 0u);
  // Channel 0 held slot 0 in the first file and must not linger after the reopen.
  EXPECT_EQ(parser.ChannelSlot(0), -1);
}

TEST_F(ReaderTest, DestructorClosesAnOpenFile) {
  std::string path = Write("open.tsd", Recording(kNothing));
  {
    Parser parser(files_);
    ASSERT_TRUE(parser.Open(path));
    // The file counts as open for as long as the parser lives.
    EXPECT_EQ(files_.OpenFiles(), 1);
  }
  EXPECT_EQ(files_.OpenFiles(), 0);
}

TEST_F(ReaderTest, OpenReadsOnlyHeadersAndSummary) {
  std::string path =
      Write("garbage.tsd", Recording(Then(ChannelIndexes({0x8000, 0x8001, 0x8002}),
                                          [](RecordingBuilder& b) { b.Bytes(Garbage(1 << 20)); })));
  Parser parser(files_);
  ASSERT_TRUE(parser.Open(path)) << parser.ErrorText();
  // Bytes read are exactly the header, three channel headers and the summary, so the megabyte of
  // garbage before the summary is never read.
  EXPECT_EQ(files_.BytesRead(), kHeaderSize + 3 * kChannelSize + kSummarySize);
  EXPECT_EQ(parser.FilePosition(), kHeaderSize + 3 * kChannelSize);
}

// Every shorter cut of a valid recording is rejected by the check that meets the cut.
TEST_F(ReaderTest, TruncatedFilesAreRejected) {
  RecordingBuilder builder;
  builder.Channel({.name = "EEG", .index = 0x8000})
      .Channel({.name = "EMG", .index = 0x8001})
      .Start(100, MakeTimeStamp(2012, 6, 20, 9, 0, 0))
      .Data(0, 10)
      .TickStamped(150)
      .Data(1, 3)
      .Summary({.tick = 200, .eventCount = 1});
  const std::vector<uint8_t> whole = builder.Build();
  const size_t channels_end = kHeaderSize + 2 * kChannelSize;

  // Every length from 0 to one byte short of the whole file is tried.
  for (size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    std::string path = dir_.Path("cut" + std::to_string(length) + ".tsd");
    test_support::WriteBytes(path, FirstBytes(whole, length));
    Parser parser(files_);
    EXPECT_FALSE(parser.Open(path));
    // A cut inside the header or channel headers fails there; any later cut loses the summary,
    // which sits at the very end.
    const char* expected = length < kHeaderSize ? "Couldn't read file header"
                           : length < channels_end
                               ? "Couldn't read channel header"
                               : "Failed to read Summary information at end of file";
    EXPECT_EQ(parser.ErrorText(), path + ": " + expected);
    EXPECT_EQ(files_.OpenFiles(), 0);
  }
  Parser parser(files_);
  // The uncut file opens, so the failures above come from the cuts alone.
  EXPECT_TRUE(parser.Open(Write("whole.tsd", whole))) << parser.ErrorText();
}

}  // namespace
