// Merges whose outputs pass 4 GiB, without a byte on disk: the inputs are generated as they are
// read and the output only counts and keeps its tail. Segment links are 32-bit, so a link to
// an offset of 4 GiB or more must fail the run with its error and the trailer, and links just
// below the limit must be exact.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "merge/merge_engine.h"
#include "merge/merge_messages.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "recording/byte_order.h"
#include "samples/recording_builder.h"

namespace {

constexpr uint64_t k4GiB = uint64_t{1} << 32;
constexpr uint16_t kDataSize = 16384;

// A recording described as pieces of bytes, each repeated; its bytes exist only while read.
struct SyntheticRecording {
  struct Piece {
    std::vector<uint8_t> bytes;
    uint64_t repeat = 1;
  };
  std::vector<Piece> pieces;

  uint64_t Length() const {
    uint64_t length = 0;
    for (const Piece& piece : pieces) length += piece.bytes.size() * piece.repeat;
    return length;
  }
  size_t CopyAt(uint64_t offset, uint8_t* out, size_t count) const {
    size_t done = 0;
    uint64_t start = 0;
    for (const Piece& piece : pieces) {
      const uint64_t size = piece.bytes.size() * piece.repeat;
      while (done < count && offset + done < start + size) {
        const uint64_t inside = (offset + done - start) % piece.bytes.size();
        const size_t n = static_cast<size_t>(std::min<uint64_t>(
            {piece.bytes.size() - inside, count - done, start + size - (offset + done)}));
        std::memcpy(out + done, piece.bytes.data() + inside, n);
        done += n;
      }
      start += size;
    }
    return done;
  }
};

class SyntheticFileSystem : public platform::FileSystem {
 public:
  std::map<std::string, SyntheticRecording> inputs;
  uint64_t output_size = 0;
  std::vector<uint8_t> output_tail;  // at least the last kTail bytes written

  static constexpr size_t kTail = 1 << 20;

  std::unique_ptr<platform::InputFile> OpenInput(const std::string& path) override {
    return std::make_unique<Input>(inputs.at(path));
  }
  std::unique_ptr<platform::OutputFile> CreateOutput(const std::string&) override {
    return std::make_unique<Output>(*this);
  }
  bool PathExists(const std::string&) override { return false; }

  // The packet of `size` bytes that starts at `offset` of the output, if still in the tail.
  std::vector<uint8_t> OutputAt(uint64_t offset, size_t size) const {
    const uint64_t tail_start = output_size - output_tail.size();
    if (offset < tail_start || offset + size > output_size) return {};
    const auto begin = output_tail.begin() + static_cast<ptrdiff_t>(offset - tail_start);
    return {begin, begin + static_cast<ptrdiff_t>(size)};
  }

 private:
  class Input : public platform::InputFile {
   public:
    explicit Input(const SyntheticRecording& recording) : recording_(recording) {}
    size_t Read(void* buffer, size_t count) override {
      const size_t read = recording_.CopyAt(position_, static_cast<uint8_t*>(buffer), count);
      position_ += read;
      return read;
    }
    void Seek(uint64_t offset) override { position_ = offset; }
    uint64_t Position() const override { return position_; }
    uint64_t Length() override { return recording_.Length(); }
    void Close() override {}
    void Abort() noexcept override {}

   private:
    const SyntheticRecording& recording_;
    uint64_t position_ = 0;
  };

  class Output : public platform::OutputFile {
   public:
    explicit Output(SyntheticFileSystem& owner) : owner_(owner) {}
    bool Write(const void* buffer, size_t count) override {
      const auto* bytes = static_cast<const uint8_t*>(buffer);
      std::vector<uint8_t>& tail = owner_.output_tail;
      if (count >= kTail) {
        tail.assign(bytes + count - kTail, bytes + count);
      } else {
        tail.insert(tail.end(), bytes, bytes + count);
        if (tail.size() > 2 * kTail) tail.erase(tail.begin(), tail.end() - kTail);
      }
      owner_.output_size += count;
      return true;
    }
    bool Close() override { return true; }
    int SystemError() const override { return 0; }

   private:
    SyntheticFileSystem& owner_;
  };
};

// Header and channel "EEG" (channel 0), as every input starts.
std::vector<uint8_t> HeaderAndChannel(int hour) {
  RecordingBuilder builder;
  builder.StartTime(MakeTimeStamp(2012, 6, 20, hour, 0, 0)).Channel({"EEG", "uV", 4, 0x8000});
  return builder.Build();
}

std::vector<uint8_t> Packet(uint16_t tag, uint16_t size) {
  std::vector<uint8_t> bytes(size, 0);
  byte_order::WriteU16(bytes.data(), tag);
  byte_order::WriteU16(bytes.data() + 2, size);
  return bytes;
}

std::vector<uint8_t> StartPacket(int hour) {
  std::vector<uint8_t> bytes = Packet(kTagStart, 24);
  MakeTimeStamp(2012, 6, 20, hour, 0, 0).ToBytes(bytes.data() + start_packet::kStartTimeOffset);
  return bytes;
}

std::vector<uint8_t> SummaryPacket(int hour) {
  return RecordingBuilder::SummaryBytes({0, MakeTimeStamp(2012, 6, 20, hour, 59, 0), 1, 1, 0}, 0,
                                        0);
}

// Output layout of the merges below (every packet is kept):
//   0 header, 512 channel header, 576 first start, 600 data... then a tick-stamped filler
//   that puts the first summary at `first_summary`; the second input's start packet follows
//   after `data_before_start` data packets, then one data packet and its summary.
struct Layout {
  uint64_t first_summary;
  uint64_t data_before_start;

  static constexpr uint64_t kFirstData = 600;
  static constexpr uint64_t kDataPackets = (k4GiB - 65 - kFirstData) / kDataSize;

  uint64_t Filler() const { return first_summary - kFirstData - kDataPackets * kDataSize; }
  uint64_t SecondStart() const { return first_summary + 64 + data_before_start * kDataSize; }
  uint64_t SecondSummary() const { return SecondStart() + 24 + kDataSize; }
};

class LargeOutputTest : public ::testing::Test {
 protected:
  bool Merge(const Layout& layout) {
    SyntheticRecording first;
    first.pieces = {{HeaderAndChannel(9)},
                    {StartPacket(9)},
                    {Packet(0x8000, kDataSize), Layout::kDataPackets},
                    {Packet(kTagTickStamped, static_cast<uint16_t>(layout.Filler()))},
                    {SummaryPacket(9)}};
    SyntheticRecording second;
    second.pieces = {{HeaderAndChannel(10)}};
    if (layout.data_before_start > 0) {
      second.pieces.push_back({Packet(0x8000, kDataSize), layout.data_before_start});
    }
    second.pieces.push_back({StartPacket(10)});
    second.pieces.push_back({Packet(0x8000, kDataSize)});
    second.pieces.push_back({SummaryPacket(10)});
    files_.inputs = {{"/first.tsd", first}, {"/second.tsd", second}};

    ChannelSelection selection{{"EEG", true}};
    return MergeRecordings("/merged.tsd", nullptr, {"/first.tsd", "/second.tsd"}, selection,
                           MergeOptions{&files_, &report_});
  }
  uint32_t U32At(uint64_t packet_offset, size_t size, size_t field) const {
    const std::vector<uint8_t> packet = files_.OutputAt(packet_offset, size);
    EXPECT_EQ(packet.size(), size) << "no packet at " << packet_offset;
    return packet.size() == size ? byte_order::ReadU32(packet.data() + field) : 0;
  }
  void ExpectFailedWithTrailerAfter(uint64_t last_packet_end) {
    const std::string text = "/second.tsd: " + std::string(kOffsetsBeyond4GiB);
    EXPECT_EQ(report_.errorText, text);
    const std::string trailer = "\n" + std::string(kFatalError) + text + "\n";
    EXPECT_EQ(files_.output_size, last_packet_end + trailer.size());
    const std::vector<uint8_t> end = files_.OutputAt(last_packet_end, trailer.size());
    EXPECT_EQ(std::string(end.begin(), end.end()), trailer);
  }

  SyntheticFileSystem files_;
  MergeReport report_;
};

TEST_F(LargeOutputTest, LinksJustBelow4GiBAreExact) {
  // The second start packet lies at 4 GiB - 1, the last offset a link can hold.
  const Layout layout{k4GiB - 65, 0};
  ASSERT_EQ(layout.SecondStart(), k4GiB - 1);
  ASSERT_TRUE(Merge(layout)) << report_.errorText;
  EXPECT_EQ(files_.output_size, layout.SecondSummary() + 64);
  EXPECT_EQ(U32At(layout.first_summary, 64, KorSummary::kStartPacketOffsetOffset), 576u);
  EXPECT_EQ(U32At(layout.SecondStart(), 24, start_packet::kPreviousSummaryOffsetOffset),
            k4GiB - 65);
  EXPECT_EQ(U32At(layout.SecondSummary(), 64, KorSummary::kStartPacketOffsetOffset), k4GiB - 1);
  EXPECT_EQ(U32At(layout.SecondSummary(), 64, KorSummary::kPreviousSummaryOffsetOffset),
            k4GiB - 65);
}

TEST_F(LargeOutputTest, SummaryThatWouldLinkAStartAt4GiBFails) {
  // The start packet itself lies at exactly 4 GiB; its summary cannot record that.
  const Layout layout{k4GiB - 64, 0};
  ASSERT_EQ(layout.SecondStart(), k4GiB);
  EXPECT_FALSE(Merge(layout));
  ExpectFailedWithTrailerAfter(layout.SecondStart() + 24 + kDataSize);
}

TEST_F(LargeOutputTest, StartThatWouldLinkASummaryAt4GiBFails) {
  const Layout layout{k4GiB, 1};
  EXPECT_FALSE(Merge(layout));
  // The summary at 4 GiB was written; the second file's data before its start too.
  ExpectFailedWithTrailerAfter(layout.SecondStart());
}

}  // namespace
