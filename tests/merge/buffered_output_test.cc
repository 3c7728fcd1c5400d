#include "merge/buffered_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "support/fake_file_system.h"

namespace {

using test_support::FakeFileSystem;
using test_support::Operation;

constexpr char kPath[] = "/out.tsd";

// An output file in memory, written from the writer thread or not, slow on request (so that a
// block is really in flight while the caller goes on), failing with ENOSPC past a size.
std::unique_ptr<platform::OutputFile> MemoryOutput(FakeFileSystem& files, bool any_thread,
                                                   uint64_t room = UINT64_MAX,
                                                   std::chrono::microseconds delay = {}) {
  files.SetThreadedWrites(any_thread);
  files.FailWritesAfter(room, ENOSPC);
  if (delay.count() > 0) {
    files.before = [delay](Operation operation, const std::string&) {
      if (operation == Operation::kWrite) std::this_thread::sleep_for(delay);
    };
  }
  return files.CreateOutput(kPath);
}

class BufferedOutputTest : public testing::TestWithParam<bool> {
 protected:
  bool WriteBehind() const { return GetParam(); }
};

// Copies, borrowed runs and hand-overs in a random mix, with input-like buffers that are reused
// two hand-overs later and scribbled over at once: the file gets exactly the bytes given, in
// order, through the same writes whether or not a thread writes them.
TEST_P(BufferedOutputTest, WritesEveryByteInOrderWhateverIsInFlight) {
  constexpr size_t kCapacity = 64 << 10;
  std::vector<size_t> sizes_without_thread;
  for (bool write_behind : {false, WriteBehind()}) {
    FakeFileSystem files;
    BufferedOutput output(
        MemoryOutput(files, write_behind, UINT64_MAX, std::chrono::milliseconds(2)), kCapacity);
    std::vector<uint8_t> expected;
    std::vector<uint8_t> lent[2] = {std::vector<uint8_t>(kCapacity),
                                    std::vector<uint8_t>(kCapacity)};
    std::mt19937 random(7);
    int current = 0;
    for (int round = 0; round < 60; ++round) {
      std::vector<uint8_t>& buffer = lent[current];
      for (uint8_t& byte : buffer) byte = static_cast<uint8_t>(random());
      size_t offset = 0;
      while (offset < buffer.size()) {
        const size_t count = std::min<size_t>(1 + random() % 3000, buffer.size() - offset);
        // A packet left out or copied breaks the run: some rounds hand over long runs, others
        // only short ones.
        const unsigned breaks = round % 3 == 0 ? 4 : 64;
        const bool drop = random() % breaks == 0;
        const bool copy = random() % 256 == 0;
        if (!drop) {
          if (copy) {
            output.Write(buffer.data() + offset, count);
          } else {
            output.WriteBorrowed(buffer.data() + offset, count);
          }
          expected.insert(expected.end(), buffer.begin() + offset, buffer.begin() + offset + count);
        }
        offset += count;
      }
      output.HandOver();
      current ^= 1;  // the other buffer is free again now, and is overwritten next round
    }
    ASSERT_TRUE(output.Close());
    EXPECT_EQ(output.Position(), expected.size());
    EXPECT_EQ(files.Contents(kPath), expected);
    if (!write_behind) {
      sizes_without_thread = files.WriteSizes(kPath);
    } else {
      EXPECT_EQ(files.WriteSizes(kPath), sizes_without_thread);
    }
  }
}

// A full disk: the stream fails, says why, loses nothing before the failing write, and never
// hangs, whether the failure is seen while writing on or only when closing.
TEST_P(BufferedOutputTest, AFailedWriteFailsTheStreamWithTheSystemsReason) {
  constexpr size_t kCapacity = 64 << 10;
  for (size_t room : {size_t{0}, size_t{100'000}, size_t{1'000'000}}) {
    SCOPED_TRACE(room);
    FakeFileSystem files;
    BufferedOutput output(MemoryOutput(files, WriteBehind(), room), kCapacity);
    const std::vector<uint8_t> block(50'000, 0xA5);
    for (int i = 0; i < 10; ++i) {
      output.WriteBorrowed(block.data(), block.size());
      output.HandOver();
    }
    output.Write(block.data(), 10);  // after a failure, ignored but counted
    const bool fits = room >= 500'010;
    EXPECT_EQ(output.Close(), fits);
    EXPECT_EQ(output.Failed(), !fits);
    EXPECT_EQ(output.Position(), 500'010u);
    if (!fits) {
      EXPECT_EQ(output.SystemError(), ENOSPC);
      EXPECT_LE(files.Size(kPath), room);
    }
  }
}

// A closed stream takes no more bytes: a write after Close fails the stream at once, and
// neither writes to the file nor waits for a writer thread that has gone.
TEST_P(BufferedOutputTest, WritesAfterCloseFailTheStream) {
  constexpr size_t kCapacity = 64 << 10;
  FakeFileSystem files;
  BufferedOutput output(MemoryOutput(files, WriteBehind()), kCapacity);
  const std::vector<uint8_t> block(kCapacity / 2, 0x5A);
  output.Write(block.data(), block.size());
  ASSERT_TRUE(output.Close());
  for (int i = 0; i < 3; ++i) {
    output.Write(block.data(), block.size());
    output.WriteBorrowed(block.data(), block.size());
    output.HandOver();
  }
  EXPECT_FALSE(output.Flush());
  EXPECT_TRUE(output.Failed());
  EXPECT_EQ(files.Size(kPath), block.size());
}

INSTANTIATE_TEST_SUITE_P(Modes, BufferedOutputTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "WriteBehind" : "Synchronous";
                         });

}  // namespace
