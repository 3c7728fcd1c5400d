#pragma once

// Shared pieces of the merge engine tests: an observer that logs every event in order, a
// parser of the merged packets, a scripted clock and answers, and a fixture that writes built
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
#include "merge/merge_observer.h"
#include "platform/abort_retry_ignore.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/tick_counter.h"
#include "recording/byte_order.h"
#include "recording/channel_selection.h"
#include "samples/recording_builder.h"
#include "support/fake_file_system.h"
#include "support/files.h"
#include "support/packets.h"
#include "support/scoped_time_zone.h"
#include "support/temp_dir.h"

namespace merge_test {

using test_support::EndsWith;
using test_support::FakeFileSystem;
using test_support::FilePacket;
using test_support::PacketBytes;
using test_support::ParsedRecording;
using test_support::ParseRecording;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::ToText;
using test_support::WriteBytes;

// Everything the engine reported, as data and as one log of calls in order: "File <index>
// <path>", "Position <n>", "Step <text>", "Warning <text>", "Error <text>", "Asked <question>".
// Answers the newer-release question from `answers`, then Abort.
class RecordingObserver : public MergeObserver {
 public:
  void OnFileStarted(size_t index, const std::string& path) override {
    files.push_back(std::to_string(index) + " " + path);
    calls.push_back("File " + files.back());
  }
  void OnLine(LineKind kind, const std::string& text) override {
    lines.push_back({kind, text});
    static const char* const kNames[] = {"Step ", "Warning ", "Error "};
    calls.push_back(kNames[static_cast<int>(kind)] + text);
  }
  void OnPosition(int32_t percent) override {
    positions.push_back(percent);
    calls.push_back("Position " + std::to_string(percent));
    if (on_position) on_position();
  }
  void OnSegmentStarted(uint32_t tick_shift) override { tick_shifts.push_back(tick_shift); }
  void OnSegmentClosed(const SegmentCounts& as_read, const SegmentCounts& as_written) override {
    counts_read.push_back(as_read);
    counts_written.push_back(as_written);
  }
  platform::Answer AskAboutNewerRelease(const NewerReleaseQuestion& question) override {
    asked.push_back(question);
    calls.push_back("Asked " + question.text);
    if (on_ask) on_ask();
    return asked.size() <= answers.size() ? answers[asked.size() - 1] : platform::Answer::kAbort;
  }

  // The lines of one kind, in order.
  std::vector<std::string> Lines(LineKind kind) const {
    std::vector<std::string> texts;
    for (const auto& [line_kind, text] : lines) {
      if (line_kind == kind) texts.push_back(text);
    }
    return texts;
  }
  // Every line's text, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& line : lines) texts.push_back(line.second);
    return texts;
  }

  std::vector<std::string> calls;
  std::vector<std::string> files;
  std::vector<std::pair<LineKind, std::string>> lines;
  std::vector<int32_t> positions;
  std::vector<uint32_t> tick_shifts;
  std::vector<SegmentCounts> counts_read, counts_written;
  std::vector<platform::Answer> answers;
  std::vector<NewerReleaseQuestion> asked;
  std::function<void()> on_ask;
  std::function<void()> on_position;
};

// The calls without the positions, for checking the order of the lines and the end of a run.
inline std::vector<std::string> CallsWithoutPositions(const std::vector<std::string>& calls) {
  std::vector<std::string> kept;
  for (const std::string& call : calls) {
    if (call.rfind("Position ", 0) != 0) kept.push_back(call);
  }
  return kept;
}

// The bytes a failed run leaves at the end of its output.
inline std::string Trailer(const std::string& error_text) {
  return FailedMergeTrailer(error_text);
}

// A clock the tests move by hand; every reading can also advance it by a fixed step.
struct ScriptedClock {
  uint32_t now = 0;
  uint32_t step = 0;
  platform::TickSource Source() {
    return [this] {
      const uint32_t value = now;
      now += step;
      return value;
    };
  }
};

// Calendar times as seconds from a fixed moment, for recordings that lie a given gap apart.
// The fixture runs in UTC, so local time and these seconds agree exactly.
inline constexpr int64_t kBaseSeconds = 1340182800;  // 2012-06-20 09:00:00 UTC

inline KorTimeStamp StampAt(int64_t seconds_after_base) {
  const std::time_t when = static_cast<std::time_t>(kBaseSeconds + seconds_after_base);
  const std::tm fields = *std::gmtime(&when);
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
  RecordingObserver observer;
  MergeReport report;

  ParsedRecording Parsed() const { return ParseRecording(output); }

  // The lines the run's packets and segments gave rise to: its warnings, but for those about
  // damage the checker found in an input.
  std::vector<std::string> Lines() const { return WarningsAboutDamage(false); }
  std::vector<std::string> DamageLines() const { return WarningsAboutDamage(true); }

 private:
  std::vector<std::string> WarningsAboutDamage(bool damage) const {
    std::vector<std::string> lines;
    for (const std::string& line : observer.Lines(LineKind::kWarning)) {
      if ((line.find(": " + std::string(kDamaged)) != std::string::npos) == damage) {
        lines.push_back(line);
      }
    }
    return lines;
  }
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

  // Merges into a fresh output path, recording what the engine reports; the newer-release
  // question is answered from answers_, the positions paced by clock_.
  // With a fake file system, the output is where that keeps it.
  MergeResult Merge(const std::vector<std::string>& files, ChannelSelection selection,
                    FakeFileSystem* file_system = nullptr) {
    return MergeInto(FreshPath("out"), files, selection, file_system);
  }
  MergeResult MergeInto(const std::string& output_path, const std::vector<std::string>& files,
                        ChannelSelection& selection, FakeFileSystem* file_system = nullptr) {
    MergeResult result;
    result.output_path = output_path;
    result.observer.answers = answers_;
    result.ok = MergeRecordings(output_path, files, selection,
                                MergeOptions{.file_system = file_system,
                                             .report = &result.report,
                                             .observer = &result.observer,
                                             .clock = clock_.Source(),
                                             .strict = strict_});
    result.output = file_system ? file_system->Contents(output_path) : ReadBytes(output_path);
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

  test_support::ScopedTimeZone utc_{"UTC"};
  std::vector<platform::Answer> answers_;
  ScriptedClock clock_;
  bool strict_ = false;
  TempDir dir_;
  int names_ = 0;
};

}  // namespace merge_test
