// The checker's cost per byte on a recording held in memory, fed in the pieces a reader or a
// writer hands it, next to the cost of only touching the same bytes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "check/recording_checker.h"
#include "samples/recording_builder.h"

namespace {

// About 96 MiB, more than any cache: three channels of 100 samples per packet (204 bytes), a
// tick-stamped packet every 50 data packets, a segment every 10,000.
const std::vector<uint8_t>& Recording() {
  static const std::vector<uint8_t> bytes = [] {
    RecordingBuilder builder;
    builder.Channel({.name = "EEG", .unit = "uV", .index = 0x8000});
    builder.Channel({.name = "ECG", .unit = "mV", .index = 0x8001});
    builder.Channel({.name = "RESP", .unit = "au", .index = 0x8002});
    const KorTimeStamp start = MakeTimeStamp(2012, 6, 20, 9, 0, 0);
    builder.Start(0, start);
    uint32_t tick = 0;
    for (size_t packet = 0; builder.Offset() < size_t{96} << 20; ++packet) {
      builder.Data(static_cast<uint16_t>(packet % 3), 100, static_cast<uint16_t>(packet));
      if (packet % 50 == 49) builder.TickStamped(tick += 400);
      if (packet % 10000 == 9999) {
        builder.Summary({.tick = tick, .stopTime = start, .epochCount = 1});
        builder.Start(tick, start);
      }
    }
    builder.Summary({.tick = tick, .stopTime = start, .epochCount = 1});
    return builder.Build();
  }();
  return bytes;
}

// Argument: the piece size in KiB.
void BM_Feed(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Recording();
  const size_t piece = static_cast<size_t>(state.range(0)) << 10;
  for (auto _ : state) {
    RecordingChecker checker;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      checker.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    if (!checker.Finish().Passed()) state.SkipWithError("damaged");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The floor: one load from every cache line, which any reading of the bytes pays.
void BM_TouchEveryLine(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Recording();
  for (auto _ : state) {
    uint8_t sum = 0;
    for (size_t at = 0; at < bytes.size(); at += 64) sum = static_cast<uint8_t>(sum + bytes[at]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_TouchEveryLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Feed)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
