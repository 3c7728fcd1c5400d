#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "recording/records.h"

// Consecutive recordings of one subject, as a recorder writes them during one night: several
// channels at typical rates (one inactive), sine-and-noise samples, tick-stamped events,
// start/summary segments (some files with two), a few minutes between files, and a recorder
// clock that restarts in some files so that a merge has to shift ticks. Deterministic for a
// seed, on every standard library.

struct SampleOptions {
  uint32_t files = 3;
  double minutes = 10;  // per file
  uint32_t seed = 1;
  uint32_t size_mib = 0;  // when non-zero: about this many MiB per file, instead of `minutes`
  bool force = false;     // overwrite existing files
  std::string subject = "subject01";  // the subject ID, and the start of each file's name
};

// One file of the series.
struct SampleFilePlan {
  std::string file_name;  // "subject01_part1.tsd", ...
  std::string subject;
  uint32_t file_number = 0;
  KorTimeStamp start_time{};
  uint32_t start_tick = 0;
  std::vector<uint32_t> segment_seconds;  // recording time of each segment
  uint32_t pause_seconds = 0;             // between two segments of the file
};

// The files, their times and clocks; throws std::invalid_argument for impossible options.
std::vector<SampleFilePlan> PlanSampleRecordings(const SampleOptions& options);

// Writes one planned recording to `out`, flushing as it goes (memory stays bounded).
void WriteSampleRecording(const SampleFilePlan& plan, uint32_t seed, std::ostream& out);

struct WrittenSample {
  std::string path;
  uint64_t size = 0;
};

// Writes the series into `directory` (created when missing), calling `on_written` after each
// file. Refuses, before writing anything, when a file exists and `options.force` is false.
// Throws std::invalid_argument for impossible options, std::runtime_error for the rest.
std::vector<WrittenSample> WriteSampleRecordings(
    const std::string& directory, const SampleOptions& options,
    const std::function<void(const WrittenSample&)>& on_written = {});
