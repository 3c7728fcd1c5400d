// Writes the seed corpora of the fuzz targets: small recordings from the fixture builder, valid
// and broken in the ways the reader and the merge check, plus any sample recordings named on
// the command line (kormerge-samples output).
//
// Usage: fuzz_seeds OUT_DIR [SAMPLE.tsd...]   writes OUT_DIR/{reader,merge,format,check,repair}/

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "samples/recording_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Two starts an hour apart on one day; below, the later recording gets the smaller start tick (200
// against 1000).
const KorTimeStamp kNine = MakeTimeStamp(2012, 6, 20, 9, 0, 0);
const KorTimeStamp kTen = MakeTimeStamp(2012, 6, 20, 10, 0, 0);

// One segment with two channels, three data packets and a tick-stamped packet 100 ticks after the
// start, but no summary, so each caller ends the segment with the summary it needs.
RecordingBuilder TwoChannels(const KorTimeStamp& start, uint32_t tick) {
  RecordingBuilder builder;
  builder.StartTime(start)
      .Channel({"EEG", "uV", 4, 0x8000})
      .Channel({"ECG", "mV", 2, 0x8001})
      .Start(tick, start)
      .Data(0, 8)
      .Data(1, 16)
      .TickStamped(tick + 100)
      .Data(0, 8);
  return builder;
}

Bytes Simple(const KorTimeStamp& start, uint32_t tick) {
  RecordingBuilder builder = TwoChannels(start, tick);
  KorTimeStamp stop = start;
  // The stop time differs from the start only in its minute; the summary's tick is 1,800,000 past
  // the start tick.
  stop.minute = 30;
  builder.Summary({tick + 1800000, stop, 2, 3, 1});
  return builder.Build();
}

// A summary alone: no channel, start or data packet.
Bytes Minimal() {
  RecordingBuilder builder;
  builder.Summary({0, kNine, 0, 0, 0});
  return builder.Build();
}

// Every kind of structure, valid and invalid, in one stream.
Bytes EveryPacketKind(uint32_t release) {
  // After the two-channel segment come raw packets: tags 11 and 0, payloads too short for their
  // kind, and data packets for channel numbers (0x8005, 0x8015) that no channel header here
  // declares. A second segment follows at tick 9500 with the later start time.
  RecordingBuilder builder = TwoChannels(kNine, 5000);
  builder.Release(release);
  builder.Packet(kTagVersioned6, {3, 0, 1, 2})
      .Packet(kTagVersioned7, {9, 0})
      .Packet(kTagFilter, {1, 2, 3, 4})
      .Packet(kTagNine, {})
      .Packet(kTagTable, {5, 6})
      .Packet(11, {})
      .Packet(0, {1})
      .Packet(kTagFileHeader, Bytes(8, 0))
      .Packet(0x8000, {1, 2, 3})
      .Packet(0x8015, {1, 2})
      .Packet(0x8005, {1, 2})
      .Packet(kTagStart, {1, 2, 3, 4})
      .Packet(kTagTickStamped, {1})
      .Packet(kTagSummary, Bytes(20, 0))
      .Packet(kTagChannelHeader, Bytes(60, 0))
      .Summary({9000, kNine, 1, 1, 1})
      .Start(9500, kTen)
      .Data(1, 4)
      .Summary({12000, kTen, 1, 2, 3});
  return builder.Build();
}

Bytes AllChannels() {
  RecordingBuilder builder;
  // Channel indexes run 0x8000 to 0x8014; the fifth field cycles 0, 1, 2.
  for (uint16_t n = 0; n < 21; ++n) {
    builder.Channel({"C" + std::to_string(n), "u", n, static_cast<uint16_t>(0x8000 | n), n % 3u});
  }
  builder.Start(0, kNine).Data(20, 2).Data(3, 2).Summary({10, kNine, 0, 0, 0});
  return builder.Build();
}

// Drops `cut` bytes from the end; when cut is at least the size the result is empty rather than a
// wrapped length.
Bytes Truncated(Bytes bytes, size_t cut) {
  bytes.resize(bytes.size() > cut ? bytes.size() - cut : 0);
  return bytes;
}

// Throws on failure, and main catches nothing, so one failed write ends the run.
void Write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Reads the whole file; throws when it cannot be opened.
Bytes Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The prefix comes first: Concat({first, second}, {0x01, 0}) gives 0x01, 0, then first, then
// second.
Bytes Concat(std::initializer_list<Bytes> parts, Bytes prefix) {
  for (const Bytes& part : parts) prefix.insert(prefix.end(), part.begin(), part.end());
  return prefix;
}

}  // namespace

// Writes each recording into several folders, so each target's corpus starts from the same shapes.
int main(int argc, char** argv) {
  // Exit code 2 when no output folder is named.
  if (argc < 2) {
    std::cerr << "usage: fuzz_seeds OUT_DIR [SAMPLE.tsd...]\n";
    return 2;
  }
  const std::filesystem::path out = argv[1];
  for (const char* folder : {"reader", "merge", "format", "check", "repair"}) {
    std::filesystem::create_directories(out / folder);
  }

  // Only the release value and a summary.
  RecordingBuilder newer;
  newer.Release(0x00010A00).Summary({0, kNine, 0, 0, 0});
  RecordingBuilder unsigned_summary;
  // One channel header, then 64 zero bytes appended raw where a summary would be.
  unsigned_summary.Channel({"EEG", "uV"}).Bytes(Bytes(64, 0));
  RecordingBuilder broken_channel;
  // A channel header with index 0xFFFF, written without the builder's own checks.
  KorChannelHeader bad = RecordingBuilder::ChannelHeader({"EEG", "uV", 4, 0xFFFF});
  broken_channel.RawChannelHeader(bad).Summary({0, kNine, 0, 0, 0});

  const Bytes first = Simple(kNine, 1000);
  const Bytes second = Simple(kTen, 200);
  // Order matters: the format seeds pair time i with recording i. The last entry needs first to be
  // at least 300 bytes long.
  const std::vector<Bytes> recordings = {Minimal(),
                                         first,
                                         second,
                                         EveryPacketKind(5),
                                         EveryPacketKind(1),
                                         AllChannels(),
                                         newer.Build(),
                                         unsigned_summary.Build(),
                                         broken_channel.Build(),
                                         Truncated(first, 3),
                                         Truncated(first, 70),
                                         Bytes(first.begin(), first.begin() + 300)};

  std::vector<Bytes> samples;
  for (int i = 2; i < argc; ++i) samples.push_back(Read(argv[i]));

  // One counter for every folder, so names never repeat across the corpus and the closing line
  // reports the total written.
  int n = 0;
  auto name = [&n](const char* prefix) { return std::string(prefix) + std::to_string(++n); };
  for (const Bytes& recording : recordings) Write(out / "reader" / name("builder-"), recording);
  for (const Bytes& sample : samples) Write(out / "reader" / name("sample-"), sample);

  // The checker reads what the reader reads, and the partial output of a failed merge.
  for (const Bytes& recording : recordings) Write(out / "check" / name("builder-"), recording);
  for (const Bytes& sample : samples) Write(out / "check" / name("sample-"), sample);
  // The same form the merge appends on failure ("\nFATAL ERROR: " + error text + "\n"), naming a
  // path the merge fuzzer gives its second input.
  const std::string trailer = "\nFATAL ERROR: /fuzz/part2.tsd: Couldn't read file header\n";
  Write(out / "check" / name("failed-"),
        Concat({first, Bytes(trailer.begin(), trailer.end())}, {}));

  // Recordings cut short in the ways a repair meets them: inside a packet, on a packet boundary,
  // with zeros after the cut, and the partial output of a failed merge.
  const Bytes every = EveryPacketKind(5);
  // The fifth entry is first, cut by 70 bytes, followed by 600 zero bytes; the sixth is first
  // followed by the trailer.
  const std::vector<Bytes> cuts = {Truncated(first, 3),
                                   Truncated(first, 64),
                                   Truncated(every, 40),
                                   Truncated(every, 100),
                                   Concat({Bytes(600, 0)}, Truncated(first, 70)),
                                   Concat({Bytes(trailer.begin(), trailer.end())}, first)};
  for (const Bytes& cut : cuts) Write(out / "repair" / name("builder-"), cut);
  // Each sample loses a third of its length: a 900-byte sample keeps 600.
  for (const Bytes& sample : samples) {
    Write(out / "repair" / name("sample-"), Truncated(sample, sample.size() / 3));
  }

  // Options byte, capacity byte, then the files (see merge_fuzzer.cc).
  const std::vector<Bytes> merges = {
      Concat({first, second}, {0x01, 0}),
      Concat({first, second, EveryPacketKind(5)}, {0x09, 0}),
      Concat({EveryPacketKind(1), first}, {0x11, 0}),
      Concat({first, newer.Build(), second}, {0x02, 0}),
      Concat({AllChannels(), AllChannels()}, {0x28, 0}),
      Concat({first, Truncated(second, 3)}, {0x05, 0}),
      Concat({first, second}, {0x01, 7}),
  };
  // Under the merge fuzzer's options: 0x01 answers Ignore, 0x09 also selects every channel, 0x11
  // deselects the first selected one, 0x02 retries then ignores, 0x28 selects every channel plus
  // one no file has, 0x05 runs with no observer; capacity 7 limits the output to 679 bytes.
  for (const Bytes& merge : merges) Write(out / "merge" / name("builder-"), merge);
  // The fuzzer keeps at most three files, so any further samples stay inside the third.
  if (samples.size() >= 2) {
    Bytes all = {0x01, 0};
    for (const Bytes& sample : samples) all.insert(all.end(), sample.begin(), sample.end());
    Write(out / "merge" / name("samples-"), all);
  }

  // Time stamp, zone and selection byte, then a recording.
  const std::vector<KorTimeStamp> times = {kNine,
                                           MakeTimeStamp(1970, 1, 1, 0, 0, 0),
                                           MakeTimeStamp(1969, 12, 31, 23, 59, 59),
                                           MakeTimeStamp(2155, 12, 31, 23, 59, 59),
                                           MakeTimeStamp(2012, 3, 25, 2, 30, 0, 1),
                                           KorTimeStamp{112, 12, 0, 24, 60, 60, 0}};
  // Seed bytes 0-6 are the time stamp, byte 7 the zone and selection byte, then a recording.
  for (size_t i = 0; i < times.size(); ++i) {
    Bytes seed(8);
    times[i].ToBytes(seed.data());
    // Bit 0 picks Amsterdam and bits 1-7 the merged channels: i = 5 gives Amsterdam with only the
    // second channel marked merged.
    seed[7] = static_cast<uint8_t>(i);
    // Six times, so only the first six recordings appear here.
    const Bytes& recording = recordings[i % recordings.size()];
    seed.insert(seed.end(), recording.begin(), recording.end());
    Write(out / "format" / name("builder-"), seed);
  }
  std::cout << "fuzz_seeds: " << n << " seeds in " << out.string() << "\n";
  return 0;
}
