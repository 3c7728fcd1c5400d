// Checks arbitrary bytes as a recording. Every input gives a report, and: the same report for
// the bytes fed in random pieces and read from a file through a small buffer; no more findings
// and segments than the caps; every offset inside the file; Damaged() never taken back; and the
// reader agrees: a file without damage loads, and a file the reader rejects is damaged.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "check.h"
#include "check/recording_checker.h"
#include "recording/loaded_recording.h"
#include "support/fake_file_system.h"

namespace {

const std::string kPath = "/fuzz/recording.tsd";

// The same bytes always split the same way, so that a finding can be replayed.
uint32_t SeedOf(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

// Pieces of 1 to 8 bytes or up to 70,000, mixed, so that packets straddle pieces everywhere.
CheckReport CheckInPieces(const uint8_t* data, size_t size) {
  std::minstd_rand random(SeedOf(data, size));
  RecordingChecker checker;
  bool damaged = false;
  for (size_t at = 0; at < size;) {
    const size_t limit = random() % 4 == 0 ? 70000 : 8;
    const size_t piece = std::min<size_t>(1 + random() % limit, size - at);
    checker.Feed(data + at, piece);
    at += piece;
    FUZZ_CHECK(checker.Damaged() || !damaged);
    damaged = checker.Damaged();
  }
  const CheckReport& report = checker.Finish();
  FUZZ_CHECK(report.damaged || !damaged);
  return report;
}

void CheckBounds(const CheckReport& report, size_t size) {
  FUZZ_CHECK(report.readable);
  FUZZ_CHECK(report.file_size == size);
  FUZZ_CHECK(report.damaged == report.first_damage.has_value());
  FUZZ_CHECK(report.findings.size() <= kCheckRuleCount * FindingLog::kStoredPerRule);
  FUZZ_CHECK(report.segments.size() <= CheckReport::kStoredSegments);
  FUZZ_CHECK(report.segments.size() <= report.segment_count);
  for (const CheckFinding& finding : report.findings) {
    FUZZ_CHECK(finding.offset <= size);
    FUZZ_CHECK(finding.message.find("offset") != std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RecordingChecker whole_checker;
  whole_checker.Feed(data, size);
  const CheckReport whole = whole_checker.Finish();
  CheckBounds(whole, size);
  FUZZ_CHECK(CheckInPieces(data, size) == whole);

  test_support::FakeFileSystem files;
  files.AddFile(kPath, test_support::FakeFileSystem::Bytes(data, data + size));
  FUZZ_CHECK(CheckRecordingFile(kPath, files, 1 + size % 97) == whole);

  LoadedRecording recording(files);
  const bool loaded = recording.Load(kPath);
  if (!whole.damaged) FUZZ_CHECK(loaded);
  if (!loaded) FUZZ_CHECK(whole.damaged);
  FUZZ_CHECK(files.OpenFiles() == 0);
  return 0;
}
