/*
 * Builds a series of synthetic sleep recordings and writes them to disk, with the same bytes for
 * the same options. PlanSampleRecordings turns the options into one plan per file: its name, start
 * wall-clock time, start tick, and one or two segment lengths with a pause. SampleFileWriter then
 * replays a plan through a RecordingBuilder. It writes the header and channel list, then for each
 * segment a start block, set-up structures, data packets and events in 250 ms steps, and a closing
 * summary. Every random choice comes from an mt19937 drawn through UniformInt, so nothing depends
 * on the standard library's distributions. WriteSampleRecordings checks every target path before
 * it writes any file.
 */
#include "samples/sample_recordings.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <stdexcept>

#include "platform/native_path.h"
#include "samples/recording_builder.h"
#include "samples/sample_signal.h"

namespace {

// One channel of the montage. sample_interval is milliseconds per sample (SamplesDue divides
// elapsed ms by it), each data packet carries a random count from min_packet_samples to
// max_packet_samples inclusive, and shape drives the generated waveform.
struct SampleChannel {
  const char* name;
  const char* unit;
  uint32_t sample_interval;
  bool active;
  uint32_t min_packet_samples;
  uint32_t max_packet_samples;
  SampleSignal::Shape shape;
};

// A sleep-laboratory montage; SPARE is wired but switched off, so it records nothing.
const SampleChannel kChannels[] = {
    {"EEG-C3", "uV", 4, true, 64, 256, {0, 400, 10.0, 800, 1.5, 200}},
    {"EEG-C4", "uV", 4, true, 64, 256, {0, 380, 10.5, 760, 1.7, 200}},
    {"EOG-L", "uV", 4, true, 64, 256, {0, 2000, 0.3, 300, 2.0, 150}},
    {"EOG-R", "uV", 4, true, 64, 256, {0, -2000, 0.3, 280, 2.2, 150}},
    {"EMG", "uV", 2, true, 64, 256, {0, 300, 35.0, 100, 60.0, 800}},
    {"ECG", "mV", 4, true, 64, 256, {0, 1500, 1.2, 300, 8.0, 50}},
    {"TEMP", "degC", 1000, true, 60, 60, {3650, 20, 0.0002, 5, 0.01, 3}},
    {"SPARE", "", 4, false, 0, 0, {}},
};

constexpr uint32_t kRelease = 5;
constexpr uint32_t kBlockMs = 250;              // the writer's time step
constexpr uint32_t kEpochMs = 30'000;           // scoring epochs
constexpr uint64_t kFlushBytes = 4u << 20;      // bytes composed before they go to disk
// SecondsPerFile refuses any plan whose estimated size exceeds this bound.
constexpr uint64_t kMaxFileBytes = 0xF0000000;  // segment links are 32-bit file offsets
constexpr uint64_t kMiB = 1u << 20;

// Calendar seconds counted without any time zone: the recorder writes local wall-clock time.
using WallClock = std::chrono::sys_seconds;

// Hours and minutes are added to the day as plain durations, so an hour of 24 or more rolls into
// the following day instead of failing.
WallClock MakeWallClock(int year, unsigned month, unsigned day, int hour, int minute) {
  using namespace std::chrono;
  return sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute};
}

// floor keeps the day that the time falls on, so hh_mm_ss sees 0 to 23 hours; FromTimeStamp reads
// the stored form back by adding 1900 to the year and 1 to the month.
KorTimeStamp ToTimeStamp(WallClock time) {
  using namespace std::chrono;
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  return MakeTimeStamp(
      int{date.year()}, static_cast<int>(unsigned{date.month()}),
      static_cast<int>(unsigned{date.day()}), static_cast<int>(clock.hours().count()),
      static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
}

// Estimates the data rate of the active channels as 2 bytes per sample plus 4 bytes per packet,
// spread over the average packet. For EEG-C3 (4 ms, packets of 64..256, average 160) that is 250
// samples/s × (2 + 4/160) = 506.25 bytes/s. Events, structures and summaries are not counted, so
// sizes derived from it are approximate.
double BytesPerSecond() {
  double bytes = 0;
  for (const SampleChannel& channel : kChannels) {
    if (!channel.active) continue;
    const double samples_per_packet =
        (channel.min_packet_samples + channel.max_packet_samples) / 2.0;
    bytes += 1000.0 / channel.sample_interval * (2.0 + 4.0 / samples_per_packet);
  }
  return bytes;
}

// With size_mib set, the length is the size divided by the estimated rate; otherwise it is minutes
// × 60. The !(seconds >= 1.0) form also rejects a NaN or negative length, and the result is
// truncated, so 1.9 s becomes 1.
uint32_t SecondsPerFile(const SampleOptions& options) {
  const double seconds = options.size_mib != 0
                             ? static_cast<double>(options.size_mib * kMiB) / BytesPerSecond()
                             : options.minutes * 60.0;
  if (!(seconds >= 1.0)) throw std::invalid_argument("each recording must last at least a second");
  // The same rate estimate bounds the size, so a large minutes value is refused just as a large
  // size_mib is.
  if (seconds * BytesPerSecond() > static_cast<double>(kMaxFileBytes)) {
    throw std::invalid_argument("each recording must stay below 4 GiB (segment links are 32-bit)");
  }
  return static_cast<uint32_t>(seconds);
}

// Writes one recording: set-up structures, then its segments, each closed by a summary.
class SampleFileWriter {
 public:
  // Every channel in kChannels gets a signal, including the inactive one, so signals_ is indexed
  // like kChannels. The signals draw their phases from random_ in channel order and keep its
  // address, so the writer must stay where it was built.
  SampleFileWriter(const SampleFilePlan& plan, uint32_t seed, std::ostream& out)
      : plan_(plan), random_(SeedFor(seed, plan.file_number)), out_(out) {
    for (const SampleChannel& channel : kChannels) {
      signals_.emplace_back(channel.shape, channel.sample_interval, random_);
    }
  }

  // Segments share one timeline: wall-clock time and tick advance by each segment's length, and by
  // pause_seconds before every segment after the first, at 1000 ticks per second. With segments
  // {360, 240} and a 45 s pause starting at tick T, the second segment starts at T + 405000. The
  // last FlushTo writes whatever the periodic flushes in WriteSegment left behind.
  void Write() {
    WriteHeader();
    WallClock time = FromTimeStamp(plan_.start_time);
    uint32_t tick = plan_.start_tick;
    for (size_t i = 0; i < plan_.segment_seconds.size(); ++i) {
      if (i > 0) {
        time += std::chrono::seconds{plan_.pause_seconds};
        tick += plan_.pause_seconds * 1000;
      }
      WriteSegment(time, tick, plan_.segment_seconds[i] * 1000);
      time += std::chrono::seconds{plan_.segment_seconds[i]};
      tick += plan_.segment_seconds[i] * 1000;
    }
    builder_.FlushTo(out_);
  }

 private:
  // Per-channel progress within one segment: the samples already packed, and the size of the
  // packet still being gathered, drawn in advance so WriteDueData knows when that packet is
  // complete.
  struct ChannelProgress {
    uint64_t samples_written = 0;
    uint32_t next_packet_samples = 0;
  };

  // Mixing the file number into the seed gives each file its own stream, so a file written alone
  // through WriteSampleRecording matches the same file written in a series.
  static std::mt19937 SeedFor(uint32_t seed, uint32_t file_number) {
    std::seed_seq sequence{seed, file_number};
    return std::mt19937(sequence);
  }

  static WallClock FromTimeStamp(const KorTimeStamp& t) {
    return MakeWallClock(t.year + 1900, t.month + 1u, t.day, t.hour, t.minute) +
           std::chrono::seconds{t.second};
  }

  // Channel i is declared with packet type kDataPacketBit | i, the same type WriteData uses; an
  // inactive channel gets 0 in the last field.
  void WriteHeader() {
    builder_.Release(kRelease).Subject(plan_.subject).StartTime(plan_.start_time);
    for (size_t i = 0; i < std::size(kChannels); ++i) {
      const SampleChannel& channel = kChannels[i];
      builder_.Channel({channel.name, channel.unit, channel.sample_interval,
                        static_cast<uint16_t>(kDataPacketBit | i), channel.active ? 1u : 0u});
    }
    // Recorder set-up blocks, versioned.
    Structure(kTagVersioned6, 32, 3);
    Structure(kTagVersioned7, 60, 7);
  }

  // Each 250 ms step first writes the events that fall before the step's end, then every channel's
  // completed packets. The last step is cut to duration_ms, so 1100 ms gives steps ending at 250,
  // 500, 750, 1000 and 1100. Partial packets go out after the loop. The summary carries running
  // totals for the whole file: epochs, events and segments so far.
  void WriteSegment(WallClock start, uint32_t start_tick, uint32_t duration_ms) {
    builder_.Start(start_tick, ToTimeStamp(start));
    Structure(kTagFilter, 40, 0);
    Structure(kTagTable, 124, 0);
    std::vector<ChannelProgress> progress(std::size(kChannels));
    for (size_t i = 0; i < progress.size(); ++i) {
      if (kChannels[i].active) progress[i].next_packet_samples = PacketSamples(i);
    }
    // Events come 5 to 90 s apart, counted from the segment start; since only those below elapsed
    // are written, none lands at or past the segment's end.
    uint32_t next_event_ms = UniformInt(random_, 5'000, 90'000);
    for (uint32_t elapsed = 0; elapsed < duration_ms;) {
      elapsed = std::min(elapsed + kBlockMs, duration_ms);
      for (; next_event_ms < elapsed; next_event_ms += UniformInt(random_, 5'000, 90'000)) {
        WriteEvent(start_tick + next_event_ms);
      }
      for (size_t i = 0; i < progress.size(); ++i) WriteDueData(i, elapsed, progress[i]);
      // flushed_at_ holds the builder offset at the last flush, so the difference is what has been
      // composed since then; flushing at 4 MiB keeps that amount bounded.
      if (builder_.Offset() - flushed_at_ >= kFlushBytes) {
        builder_.FlushTo(out_);
        flushed_at_ = builder_.Offset();
      }
    }
    for (size_t i = 0; i < progress.size(); ++i) WriteRest(i, duration_ms, progress[i]);
    // Only whole 30 s epochs of each segment count, and remainders are not carried over: segments
    // of 360 s and 240 s give 12 + 8 epochs.
    epochs_ += duration_ms / kEpochMs;
    ++segments_;
    builder_.Summary({start_tick + duration_ms,
                      ToTimeStamp(start + std::chrono::seconds{duration_ms / 1000}), epochs_,
                      events_, segments_});
  }

  uint32_t PacketSamples(size_t channel) {
    return UniformInt(random_, kChannels[channel].min_packet_samples,
                      kChannels[channel].max_packet_samples);
  }

  // Integer division drops a partial sample: TEMP at 1000 ms per sample has 3 samples due at 3999
  // ms.
  static uint64_t SamplesDue(size_t channel, uint32_t elapsed_ms) {
    return kChannels[channel].active ? elapsed_ms / kChannels[channel].sample_interval : 0;
  }

  // Writes as many full packets as the due samples allow, possibly several in one step, and draws
  // a new size after each one. For EEG at 4 ms, 62 samples are due after the first step, so a
  // 64-sample packet goes out at the second step (125 due).
  void WriteDueData(size_t channel, uint32_t elapsed_ms, ChannelProgress& progress) {
    if (!kChannels[channel].active) return;
    const uint64_t due = SamplesDue(channel, elapsed_ms);
    while (due - progress.samples_written >= progress.next_packet_samples) {
      WriteData(channel, progress.next_packet_samples);
      progress.samples_written += progress.next_packet_samples;
      progress.next_packet_samples = PacketSamples(channel);
    }
  }

  // The recorder writes what it holds when a segment stops.
  void WriteRest(size_t channel, uint32_t duration_ms, ChannelProgress& progress) {
    // At duration_ms WriteDueData has already packed every full packet, so the rest is smaller
    // than the drawn size. An inactive channel has 0 due and 0 written, so nothing is written for
    // it.
    const uint64_t rest = SamplesDue(channel, duration_ms) - progress.samples_written;
    if (rest > 0) WriteData(channel, static_cast<uint32_t>(rest));
  }

  // payload_ is reused for every packet, so its size is set to two bytes per sample before Fill
  // writes into it.
  void WriteData(size_t channel, uint32_t samples) {
    payload_.resize(size_t{samples} * 2);
    signals_[channel].Fill(payload_.data(), samples);
    builder_.Packet(static_cast<uint16_t>(kDataPacketBit | channel), payload_);
  }

  // The three draws happen in a fixed order, and any change to it shifts every later random value
  // in the file; events_ feeds the summary's count.
  void WriteEvent(uint32_t tick) {
    // The recorder's own bytes after the tick: event type, channel, duration in ms.
    payload_.assign(8, 0);
    byte_order::WriteU16(payload_.data(), static_cast<uint16_t>(UniformInt(random_, 1, 12)));
    byte_order::WriteU16(payload_.data() + 2, static_cast<uint16_t>(UniformInt(random_, 0, 7)));
    byte_order::WriteU32(payload_.data() + 4, UniformInt(random_, 100, 20'000));
    builder_.TickStamped(tick, payload_);
    ++events_;
  }

  // A structure of `payload_size` bytes after its prefix: u16 version first, then recorder bytes.
  void Structure(uint16_t tag, size_t payload_size, uint16_t version) {
    // Only the bytes after the prefix are randomized. The version is written afterwards, so it
    // replaces the random bytes where it sits.
    payload_.resize(kPacketPrefixSize + payload_size);
    for (size_t i = kPacketPrefixSize; i < payload_.size(); ++i) {
      payload_[i] = static_cast<uint8_t>(random_());
    }
    PacketView<VersionedPacketFields>(payload_.data()).setStructureVersion(version);
    builder_.WholePacket(tag, payload_);
  }

  // Held by reference, so the plan must outlive the writer; WriteSampleRecording keeps the writer
  // inside the call.
  const SampleFilePlan& plan_;
  std::mt19937 random_;
  std::ostream& out_;
  RecordingBuilder builder_;
  std::vector<SampleSignal> signals_;
  std::vector<uint8_t> payload_;
  uint64_t flushed_at_ = 0;
  uint32_t events_ = 0;
  uint32_t epochs_ = 0;
  uint32_t segments_ = 0;
};

}  // namespace

// One generator seeded by options.seed makes every choice, in a fixed order: the start minute, the
// first tick, then for each file its pause (odd files only), followed by its gap and tick (files
// after the first). Each file starts after the previous file's recording and pause, plus a 120 to
// 300 s gap.
std::vector<SampleFilePlan> PlanSampleRecordings(const SampleOptions& options) {
  if (options.files < 1 || options.files > 99) {
    throw std::invalid_argument("the number of files must be 1 to 99");
  }
  // A subject ID fills at most its 19 bytes and NUL; it also names the files.
  if (options.subject.empty() || options.subject.size() >= KorFileHeader::kSubjectIdWidth ||
      options.subject.find_first_of(std::string("/\0", 2)) != std::string::npos) {
    throw std::invalid_argument("the subject ID must be 1 to 19 characters, without \"/\"");
  }
  const uint32_t seconds = SecondsPerFile(options);
  std::mt19937 random(options.seed);
  WallClock time =
      MakeWallClock(2012, 6, 20, 21, 30) + std::chrono::minutes{UniformInt(random, 0, 59)};
  uint32_t tick = UniformInt(random, 1'000'000, 400'000'000);
  std::vector<SampleFilePlan> plans;
  for (uint32_t f = 0; f < options.files; ++f) {
    SampleFilePlan plan;
    plan.file_name = options.subject + "_part" + std::to_string(f + 1) + ".tsd";
    plan.subject = options.subject;
    plan.file_number = f;
    // Odd-numbered files are split 3/5 to 2/5, so 600 s gives 360 + 240 and 7 s gives 4 + 3.
    // Requiring 2 s keeps both parts non-empty, since 1 s would give 0 + 1.
    if (f % 2 == 1 && seconds >= 2) {
      // The recording was paused once: two segments.
      plan.segment_seconds = {seconds * 3 / 5, seconds - seconds * 3 / 5};
      plan.pause_seconds = UniformInt(random, 20, 90);
    } else {
      plan.segment_seconds = {seconds};
    }
    // At this point tick already points past the previous file's end, so a continuing file starts
    // gap × 1000 ticks later (gap 150 → +150000), while a restarted one may start below the
    // previous file's ticks.
    if (f > 0) {
      const uint32_t gap = UniformInt(random, 120, 300);
      time += std::chrono::seconds{gap};
      // Every other file the recorder was restarted, and its clock with it.
      tick = f % 2 == 0 ? UniformInt(random, 1'000, 100'000) : tick + gap * 1000;
    }
    plan.start_time = ToTimeStamp(time);
    plan.start_tick = tick;
    // pause_seconds is 0 for one-segment files, so elapsed is the file's span on both clocks.
    const uint32_t elapsed = seconds + plan.pause_seconds;
    time += std::chrono::seconds{elapsed};
    tick += elapsed * 1000;
    plans.push_back(plan);
  }
  return plans;
}

void WriteSampleRecording(const SampleFilePlan& plan, uint32_t seed, std::ostream& out) {
  SampleFileWriter(plan, seed, out).Write();
}

// Works in two passes. The first plans the files, creates the folder and checks every path, so a
// refusal leaves no file written. The second writes the files in plan order and calls on_written
// after each one is complete. Paths are kept as UTF-8 strings and converted back to native paths
// for each filesystem call.
std::vector<WrittenSample> WriteSampleRecordings(
    const std::string& directory, const SampleOptions& options,
    const std::function<void(const WrittenSample&)>& on_written) {
  namespace fs = std::filesystem;
  const std::vector<SampleFilePlan> plans = PlanSampleRecordings(options);
  std::error_code error;
  fs::create_directories(platform::NativePath(directory), error);
  if (error) throw std::runtime_error("cannot create " + directory + ": " + error.message());
  std::vector<std::string> paths;
  for (const SampleFilePlan& plan : plans) {
    paths.push_back(platform::Utf8Path(platform::NativePath(directory) / plan.file_name));
    // symlink_status counts a dangling symbolic link as existing, which the plain status would
    // not.
    if (!options.force && fs::exists(fs::symlink_status(platform::NativePath(paths.back())))) {
      throw std::runtime_error(paths.back() + " exists already (--force replaces it)");
    }
  }
  std::vector<WrittenSample> written;
  for (size_t i = 0; i < plans.size(); ++i) {
    // Replaced, not written through: a symbolic or hard link there must not carry the bytes to
    // a file outside the folder.
    const fs::path path = platform::NativePath(paths[i]);
    const fs::file_status there = fs::symlink_status(path);
    // A directory in the way is not removed, so the open below reports that it cannot create the
    // file.
    if (fs::exists(there) && !fs::is_directory(there) && !fs::remove(path, error)) {
      throw std::runtime_error("cannot replace " + paths[i] + ": " + error.message());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + paths[i]);
    WriteSampleRecording(plans[i], options.seed, out);
    // Closing before the check catches errors that only appear when the last buffered bytes are
    // written, and file_size then reads the final size.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + paths[i]);
    written.push_back({paths[i], fs::file_size(path)});
    if (on_written) on_written(written.back());
  }
  return written;
}
