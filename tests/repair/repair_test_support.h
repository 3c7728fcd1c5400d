#pragma once

// What the repair tests share: recordings composed at random by the fixture builder, with the
// place of every packet, and a repair run against files held in memory.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "recording/channel_selection.h"
#include "repair/repair.h"
#include "samples/recording_builder.h"
#include "support/fake_file_system.h"
#include "support/packets.h"

namespace repair_test {

using Bytes = std::vector<uint8_t>;

// A valid recording of several segments: set-up structures before the first start packet and
// now and then between segments, data of four channels, tick-stamped packets, counts in every
// summary packet. Starts `minute` minutes after 2012-06-20 00:00.
inline Bytes RandomRecording(std::mt19937& random, int minute, int segments) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  auto stamp = [](int at, int second) {
    return MakeTimeStamp(2012, 6, 20 + at / 1440, at / 60 % 24, at % 60, second);
  };
  RecordingBuilder builder;
  builder.StartTime(stamp(minute, 0));
  const char* names[] = {"EEG", "EMG", "ECG", "EOG"};
  for (uint16_t c = 0; c < 4; ++c) {
    builder.Channel({.name = names[c], .index = static_cast<uint16_t>(0x8000 | c)});
  }
  builder.Packet(kTagFilter, Bytes(static_cast<size_t>(pick(0, 40)), 7));
  uint32_t tick = static_cast<uint32_t>(pick(0, 1 << 30));
  for (int s = 0; s < segments; ++s) {
    if (s > 0 && pick(0, 2) == 0) builder.Packet(kTagTable, Bytes(8, 3));
    const uint32_t start_tick = tick;
    builder.Start(tick, stamp(minute, 0));
    for (int p = pick(1, 8); p > 0; --p) {
      builder.Data(static_cast<uint16_t>(pick(0, 3)), static_cast<size_t>(pick(0, 200)),
                   static_cast<uint16_t>(pick(0, 60000)));
      if (pick(0, 2) == 0) builder.TickStamped(tick += static_cast<uint32_t>(pick(0, 90000)));
    }
    tick += static_cast<uint32_t>(pick(0, 5000));
    minute += static_cast<int>((tick - start_tick) / 60000) + 1;
    builder.Summary({.tick = tick,
                     .stopTime = stamp(minute, 0),
                     .epochCount = static_cast<uint32_t>(pick(0, 9)),
                     .eventCount = static_cast<uint32_t>(pick(0, 9)),
                     .auxCount = static_cast<uint32_t>(pick(0, 9))});
    minute += pick(1, 5);
  }
  return builder.Build();
}

// Every channel of RandomRecording, selected.
inline ChannelSelection AllChannels() {
  return {{"EEG", true}, {"EMG", true}, {"ECG", true}, {"EOG", true}};
}

// The repair of `bytes`, from a file system in memory, with small buffers so that the copy
// crosses many of them.
struct Repaired {
  RepairResult result;
  Bytes output;  // empty when nothing was written
};

inline Repaired RepairBytes(const Bytes& bytes, test_support::FakeFileSystem& files,
                            const std::string& name = "/cut.tsd") {
  files.AddFile(name, bytes);
  const std::string output = name + ".repaired";
  Repaired repaired{Repair(name, output, {.file_system = &files, .buffer_capacity = 16384}), {}};
  if (files.Holds(output)) repaired.output = files.Contents(output);
  return repaired;
}

}  // namespace repair_test
