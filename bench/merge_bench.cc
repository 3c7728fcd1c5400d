// The merge engine's packet loop on recordings held in memory: no disk, so the figures show the
// engine's own cost per byte, next to a plain copy of the same bytes through the same buffers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "merge/merge_engine.h"
#include "merge/progress_interface.h"
#include "platform/file_system.h"
#include "samples/recording_builder.h"

namespace {

// About `megabytes` MiB of one recording: two channels of 100 samples per packet (204 bytes),
// a tick-stamped packet every 50 data packets, a segment every 10,000.
std::vector<uint8_t> Recording(int index, size_t megabytes) {
  RecordingBuilder builder;
  builder.Channel({.name = "EEG", .unit = "uV", .index = 0x8000});
  builder.Channel({.name = "ECG", .unit = "mV", .index = 0x8001});
  builder.Channel({.name = "RESP", .unit = "au", .index = 0x8002});
  const uint32_t base_tick = static_cast<uint32_t>(index) * 10000000u;
  const KorTimeStamp start = MakeTimeStamp(2012, 6, 20, 9 + index, 0, 0);
  builder.Start(base_tick, start);
  uint32_t tick = base_tick;
  for (size_t packet = 0; builder.Offset() < megabytes << 20; ++packet) {
    builder.Data(static_cast<uint16_t>(packet % 3), 100, static_cast<uint16_t>(packet));
    if (packet % 50 == 49) builder.TickStamped(tick += 400);
    if (packet % 10000 == 9999) {
      builder.Summary({.tick = tick, .stopTime = start, .epochCount = 1});
      builder.Start(tick, start);
    }
  }
  builder.Summary({.tick = tick, .stopTime = start, .epochCount = 1, .eventCount = 2});
  return builder.Build();
}

class MemoryInput : public platform::InputFile {
 public:
  explicit MemoryInput(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  size_t Read(void* buffer, size_t count) override {
    const size_t n = std::min<size_t>(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  void Seek(uint64_t offset) override { position_ = offset; }
  uint64_t Position() const override { return position_; }
  uint64_t Length() override { return bytes_.size(); }
  void Close() override {}
  void Abort() noexcept override {}

 private:
  const std::vector<uint8_t>& bytes_;
  uint64_t position_ = 0;
};

// Hands out the recordings by their index as path, and counts what the output receives.
class MemoryFileSystem : public platform::FileSystem {
 public:
  explicit MemoryFileSystem(const std::vector<std::vector<uint8_t>>& files) : files_(files) {}
  std::unique_ptr<platform::InputFile> OpenInput(const std::string& path) override {
    return std::make_unique<MemoryInput>(files_.at(std::stoul(path)));
  }
  std::unique_ptr<platform::OutputFile> CreateOutput(const std::string&) override {
    return std::make_unique<Output>(written);
  }
  bool PathExists(const std::string&) override { return false; }

  uint64_t written = 0;

 private:
  class Output : public platform::OutputFile {
   public:
    explicit Output(uint64_t& written) : written_(written) {}
    bool Write(const void* buffer, size_t count) override {
      benchmark::DoNotOptimize(buffer);
      written_ += count;
      return true;
    }
    bool Close() override { return true; }
    int SystemError() const override { return 0; }

   private:
    uint64_t& written_;
  };

  const std::vector<std::vector<uint8_t>>& files_;
};

class CountingProgress : public ProgressInterface {
 public:
  void AddMessage(const char*, int32_t) override { ++messages; }
  void SetPosition(int32_t) override { ++positions; }
  int messages = 0;
  int positions = 0;
};

const std::vector<std::vector<uint8_t>>& Inputs() {
  static const std::vector<std::vector<uint8_t>> inputs{Recording(0, 32), Recording(1, 32),
                                                        Recording(2, 32)};
  return inputs;
}

uint64_t InputBytes() {
  uint64_t total = 0;
  for (const auto& file : Inputs()) total += file.size();
  return total;
}

void MergeInMemory(benchmark::State& state, bool with_progress, bool all_channels) {
  const std::vector<std::string> paths{"0", "1", "2"};
  Inputs();  // built once, outside the timing
  for (auto _ : state) {
    MemoryFileSystem files(Inputs());
    ChannelSelection selection{{"EEG", true}, {"ECG", true}, {"RESP", all_channels}};
    CountingProgress progress;
    const bool ok = MergeRecordings("out", with_progress ? &progress : nullptr, paths, selection,
                                    MergeOptions{&files});
    if (!ok) state.SkipWithError("merge failed");
    benchmark::DoNotOptimize(files.written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * InputBytes()));
}

void BM_MergeAllChannels(benchmark::State& state) {
  MergeInMemory(state, false, true);
}
void BM_MergeAllChannelsWithProgress(benchmark::State& state) {
  MergeInMemory(state, true, true);
}
void BM_MergeTwoOfThreeChannels(benchmark::State& state) {
  MergeInMemory(state, false, false);
}

// The limit: the same bytes read through a 1 MiB buffer and handed to the output, no parsing.
void BM_PlainCopy(benchmark::State& state) {
  std::vector<uint8_t> buffer(1 << 20);
  Inputs();
  for (auto _ : state) {
    MemoryFileSystem files(Inputs());
    auto output = files.CreateOutput("out");
    for (size_t i = 0; i < Inputs().size(); ++i) {
      auto input = files.OpenInput(std::to_string(i));
      while (size_t n = input->Read(buffer.data(), buffer.size())) output->Write(buffer.data(), n);
    }
    output->Close();
    benchmark::DoNotOptimize(files.written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * InputBytes()));
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeAllChannels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeAllChannelsWithProgress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeTwoOfThreeChannels)->Unit(benchmark::kMillisecond);

}  // namespace
