#pragma once

// Shared pieces of the merge engine tests: a progress object that logs every call in order, a
// parser of the merged packets, scripted clocks and answers, and a fixture that writes built
// recordings into a temporary folder and merges them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "merge/merge_engine.h"
#include "merge/merge_messages.h"
#include "merge/progress_interface.h"
#include "platform/abort_retry_ignore.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/tick_counter.h"
#include "recording/byte_order.h"
#include "recording/channel_selection.h"
#include "samples/recording_builder.h"
#include "scoped_time_zone.h"
#include "temp_dir.h"

namespace merge_test {

// Logs every call as one entry: "Reset", "Position <n>", "Add <text>", "Error <text>",
// "Finish ok" / "Finish failed". The base class behaviour still runs, so Reset and Finish log
// the SetPosition and AddMessage calls they make, as the window's implementation would see them.
class LoggingProgress : public ProgressInterface {
 public:
  void Reset() override {
    calls.push_back("Reset");
    ProgressInterface::Reset();
  }
  void AddMessage(const char* text, int32_t logOnly) override {
    calls.push_back(std::string("Add ") + text);
    messages.emplace_back(text);
    if (logOnly != 0) ++log_only_messages;
  }
  void ReportError(const char* text) override {
    calls.push_back(std::string("Error ") + text);
    ProgressInterface::ReportError(text);
  }
  void SetPosition(int32_t position) override {
    calls.push_back("Position " + std::to_string(position));
    positions.push_back(position);
  }
  void Finish(bool failed) override {
    calls.push_back(failed ? "Finish failed" : "Finish ok");
    ProgressInterface::Finish(failed);
  }

  std::vector<std::string> calls;
  std::vector<std::string> messages;
  std::vector<int32_t> positions;
  int log_only_messages = 0;
};

// The lines a run's packets gave rise to: every message but the fixed steps of the run.
inline std::vector<std::string> PacketLines(const std::vector<std::string>& messages) {
  std::vector<std::string> lines;
  for (const std::string& line : messages) {
    if (line.rfind(kCreatingOutputFile, 0) == 0 || line.rfind(kStartMerging, 0) == 0 ||
        line == kReadingHeader || line == kReadingPackets || line == "Ready") {
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

// The calls without the positions, for checking the order of the lines and the end of a run.
inline std::vector<std::string> CallsWithoutPositions(const std::vector<std::string>& calls) {
  std::vector<std::string> kept;
  for (const std::string& call : calls) {
    if (call.rfind("Position ", 0) != 0) kept.push_back(call);
  }
  return kept;
}

// One packet of a merged recording, where it lies in the output.
struct OutputPacket {
  uint64_t offset = 0;
  std::vector<uint8_t> bytes;

  uint16_t Tag() const { return byte_order::ReadU16(bytes.data()); }
  uint16_t Size() const { return byte_order::ReadU16(bytes.data() + 2); }
  uint32_t U32(size_t at) const { return byte_order::ReadU32(bytes.data() + at); }
};

// A merged recording cut into its header, its packets, and whatever follows the last packet
// that is framed completely (the FATAL ERROR trailer of a failed run, for instance).
struct ParsedOutput {
  std::vector<uint8_t> header;
  std::vector<OutputPacket> packets;
  std::vector<uint8_t> rest;

  uint32_t ChannelCount() const { return byte_order::ReadU32(header.data() + 140); }
  std::vector<OutputPacket> WithTag(uint16_t tag) const {
    std::vector<OutputPacket> found;
    for (const OutputPacket& packet : packets) {
      if (packet.Tag() == tag) found.push_back(packet);
    }
    return found;
  }
  std::vector<uint16_t> Tags() const {
    std::vector<uint16_t> tags;
    for (const OutputPacket& packet : packets) tags.push_back(packet.Tag());
    return tags;
  }
  bool Contains(const std::vector<uint8_t>& packet_bytes) const {
    for (const OutputPacket& packet : packets) {
      if (packet.bytes == packet_bytes) return true;
    }
    return false;
  }
};

inline ParsedOutput ParseOutput(const std::vector<uint8_t>& bytes) {
  ParsedOutput parsed;
  size_t at = std::min<size_t>(bytes.size(), 512);
  parsed.header.assign(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(at));
  while (bytes.size() - at >= 4) {
    const uint16_t size = byte_order::ReadU16(bytes.data() + at + 2);
    if (size < 4 || size > 16384 || size > bytes.size() - at) break;
    parsed.packets.push_back(
        {at, std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(at),
                                  bytes.begin() + static_cast<ptrdiff_t>(at + size))});
    at += size;
  }
  parsed.rest.assign(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.end());
  return parsed;
}

// The bytes of one complete packet, as a builder would write it.
inline std::vector<uint8_t> PacketBytes(uint16_t tag, const std::vector<uint8_t>& payload) {
  const auto size = static_cast<uint16_t>(payload.size() + 4);
  std::vector<uint8_t> bytes{static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8),
                             static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)};
  // Byte by byte: GCC 12 takes a bulk copy of an empty payload for one out of bounds.
  for (uint8_t byte : payload) bytes.push_back(byte);
  return bytes;
}

// The bytes of a regular file; nothing for a folder or a missing file.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) return {};
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ToText(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The bytes a failed run leaves at the end of its output.
inline std::string Trailer(const std::string& error_text) {
  return "\n" + std::string(kFatalError) + error_text + "\n";
}

inline bool EndsWith(const std::vector<uint8_t>& bytes, const std::string& tail) {
  return bytes.size() >= tail.size() &&
         std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<ptrdiff_t>(tail.size()));
}

// A clock the tests move by hand; every reading can also advance it by a fixed step.
struct ScriptedClock {
  static inline uint32_t now = 0;
  static inline uint32_t step = 0;
  static uint32_t Read() {
    const uint32_t value = now;
    now += step;
    return value;
  }
};

class ScopedScriptedClock {
 public:
  explicit ScopedScriptedClock(uint32_t start = 0, uint32_t step = 0) {
    ScriptedClock::now = start;
    ScriptedClock::step = step;
    previous_ = platform::SetTickSource(&ScriptedClock::Read);
  }
  ~ScopedScriptedClock() { platform::SetTickSource(previous_); }
  ScopedScriptedClock(const ScopedScriptedClock&) = delete;
  ScopedScriptedClock& operator=(const ScopedScriptedClock&) = delete;

 private:
  platform::TickSource previous_;
};

// Answers the Abort/Retry/Ignore question from a script and records every text asked; once the
// script is used up it answers Abort.
class ScriptedAnswers {
 public:
  explicit ScriptedAnswers(std::vector<platform::Answer> answers) : answers_(std::move(answers)) {
    previous_ = platform::SetAbortRetryIgnoreHandler([this](const std::string& text) {
      asked.push_back(text);
      if (on_ask) on_ask();
      return next_ < answers_.size() ? answers_[next_++] : platform::Answer::kAbort;
    });
  }
  ~ScriptedAnswers() { platform::SetAbortRetryIgnoreHandler(std::move(previous_)); }
  ScriptedAnswers(const ScriptedAnswers&) = delete;
  ScriptedAnswers& operator=(const ScriptedAnswers&) = delete;

  std::vector<std::string> asked;
  std::function<void()> on_ask;

 private:
  std::vector<platform::Answer> answers_;
  size_t next_ = 0;
  platform::AbortRetryIgnoreHandler previous_;
};

// Reads inputs from the real files and writes the output into memory, where it can fail the way
// a full disk or a failing close does. Records which inputs were opened.
class MemoryOutputFileSystem : public platform::FileSystem {
 public:
  struct Output {
    std::vector<uint8_t> bytes;
    uint64_t fail_writes_after = UINT64_MAX;  // a write that would pass this many bytes fails
    bool fail_close = false;
    int error = 0;  // errno given for the failures
    bool closed = false;
  };

  std::unique_ptr<platform::InputFile> OpenInput(const std::string& path) override {
    opened.push_back(path);
    return platform::DefaultFileSystem().OpenInput(path);
  }
  std::unique_ptr<platform::OutputFile> CreateOutput(const std::string&) override {
    return std::make_unique<File>(output);
  }
  bool PathExists(const std::string&) override { return false; }

  Output output;
  std::vector<std::string> opened;

 private:
  class File : public platform::OutputFile {
   public:
    explicit File(Output& output) : output_(output) {}
    bool Write(const void* buffer, size_t count) override {
      if (output_.bytes.size() + count > output_.fail_writes_after) {
        system_error_ = output_.error;
        return false;
      }
      const auto* bytes = static_cast<const uint8_t*>(buffer);
      output_.bytes.insert(output_.bytes.end(), bytes, bytes + count);
      return true;
    }
    bool Close() override {
      output_.closed = true;
      if (!output_.fail_close) return true;
      system_error_ = output_.error;
      return false;
    }
    int SystemError() const override { return system_error_; }

   private:
    Output& output_;
    int system_error_ = 0;
  };
};

// Calendar times as seconds from a fixed moment, for recordings that lie a given gap apart.
// The fixture runs in UTC, so local time and these seconds agree exactly.
inline constexpr int64_t kBaseSeconds = 1340182800;  // 2012-06-20 09:00:00 UTC

inline KorTimeStamp StampAt(int64_t seconds_after_base) {
  const std::time_t when = static_cast<std::time_t>(kBaseSeconds + seconds_after_base);
  std::tm fields{};
  gmtime_r(&when, &fields);
  return {static_cast<uint8_t>(fields.tm_year),
          static_cast<uint8_t>(fields.tm_mon),
          static_cast<uint8_t>(fields.tm_mday),
          static_cast<uint8_t>(fields.tm_hour),
          static_cast<uint8_t>(fields.tm_min),
          static_cast<uint8_t>(fields.tm_sec),
          0};
}

// What one MergeRecordings call gave.
struct MergeResult {
  bool ok = false;
  std::string output_path;
  std::vector<uint8_t> output;
  LoggingProgress progress;
  MergeReport report;

  ParsedOutput Parsed() const { return ParseOutput(output); }
  std::vector<std::string> Lines() const { return PacketLines(progress.messages); }
};

class MergeTest : public ::testing::Test {
 protected:
  // Writes the recording under a fresh name and returns its path.
  std::string Write(RecordingBuilder& builder) {
    const std::string path = FreshPath("in");
    builder.WriteFile(path);
    return path;
  }
  std::string Write(const std::vector<uint8_t>& bytes) {
    const std::string path = FreshPath("in");
    WriteBytes(path, bytes);
    return path;
  }
  std::string FreshPath(const std::string& stem) {
    return dir_.Path(stem + std::to_string(++names_) + ".tsd");
  }

  // Merges into a fresh output path with a logging progress object.
  MergeResult Merge(const std::vector<std::string>& files, ChannelSelection selection,
                    platform::FileSystem* file_system = nullptr) {
    return MergeInto(FreshPath("out"), files, selection, file_system);
  }
  MergeResult MergeInto(const std::string& output_path, const std::vector<std::string>& files,
                        ChannelSelection& selection, platform::FileSystem* file_system = nullptr) {
    MergeResult result;
    result.output_path = output_path;
    result.ok = MergeRecordings(output_path.c_str(), &result.progress, files, selection,
                                MergeOptions{file_system, &result.report});
    result.output = ReadFileBytes(output_path);
    return result;
  }

  // A well-formed recording of one segment of 60 s: channels "EEG" (channel 0) and "ECG"
  // (channel 1), a tick-stamped packet, whatever `middle` adds, data of both channels, and the
  // summary (2 epochs, 1 event).
  static RecordingBuilder OneSegment(int64_t start_seconds, uint32_t start_tick,
                                     uint32_t release = 5,
                                     const std::function<void(RecordingBuilder&)>& middle = {}) {
    RecordingBuilder builder;
    builder.Release(release);
    builder.StartTime(StampAt(start_seconds));
    builder.Channel({.name = "EEG", .unit = "uV", .index = 0x8000});
    builder.Channel({.name = "ECG", .unit = "mV", .index = 0x8001});
    builder.Start(start_tick, StampAt(start_seconds));
    builder.TickStamped(start_tick + 10);
    if (middle) middle(builder);
    builder.Data(0, 8).Data(1, 8);
    builder.Summary({.tick = start_tick + 60000,
                     .stopTime = StampAt(start_seconds + 60),
                     .epochCount = 2,
                     .eventCount = 1});
    return builder;
  }

  ScopedTimeZone utc_{"UTC"};
  TempDir dir_;
  int names_ = 0;
};

}  // namespace merge_test
