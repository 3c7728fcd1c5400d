// The merge engine's packet loop on recordings held in memory: no disk, so the figures show the
// engine's own cost per byte, next to a plain copy of the same bytes through the same buffers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "merge/merge_engine.h"
#include "merge/merge_observer.h"
#include "platform/file_system.h"
#include "samples/recording_builder.h"
#include "support/fake_file_system.h"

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

class CountingObserver final : public MergeObserver {
 public:
  void OnLine(LineKind, const std::string&) override { ++lines; }
  void OnPosition(int32_t) override { ++positions; }
  int lines = 0;
  int positions = 0;
};

const std::vector<std::string> kPaths{"0", "1", "2"};
constexpr char kOutput[] = "out";

// The recordings, built once, outside the timing; the output only counts what it receives.
test_support::FakeFileSystem& Files() {
  static test_support::FakeFileSystem* files = [] {
    auto* memory = new test_support::FakeFileSystem;
    for (size_t i = 0; i < kPaths.size(); ++i) {
      memory->AddFile(kPaths[i], Recording(static_cast<int>(i), 32));
    }
    memory->KeepOutputs(test_support::FakeFileSystem::Keep::kCountOnly);
    return memory;
  }();
  return *files;
}

uint64_t InputBytes() {
  uint64_t total = 0;
  for (const std::string& path : kPaths) total += Files().Size(path);
  return total;
}

void MergeInMemory(benchmark::State& state, bool with_progress, bool all_channels) {
  test_support::FakeFileSystem& files = Files();
  for (auto _ : state) {
    files.Remove(kOutput);
    ChannelSelection selection{{"EEG", true}, {"ECG", true}, {"RESP", all_channels}};
    CountingObserver observer;
    const bool ok = MergeRecordings(
        kOutput, kPaths, selection,
        MergeOptions{.file_system = &files, .observer = with_progress ? &observer : nullptr});
    if (!ok) state.SkipWithError("merge failed");
    benchmark::DoNotOptimize(files.Size(kOutput));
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
  test_support::FakeFileSystem& files = Files();
  for (auto _ : state) {
    files.Remove(kOutput);
    auto output = files.CreateOutput(kOutput);
    for (const std::string& path : kPaths) {
      auto input = files.OpenInput(path);
      while (size_t n = input->Read(buffer.data(), buffer.size())) output->Write(buffer.data(), n);
    }
    output->Close();
    benchmark::DoNotOptimize(files.Size(kOutput));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * InputBytes()));
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeAllChannels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeAllChannelsWithProgress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeTwoOfThreeChannels)->Unit(benchmark::kMillisecond);

}  // namespace
