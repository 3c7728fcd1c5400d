// Merges two or three inputs cut from the fuzz data. Every run must end in success or in one
// error with the FATAL ERROR trailer; a successful output must be well framed, its segments
// must form one chain of exact offsets, and it must pass every rule of the checker.
//
// Input: byte 0 = options (see below), byte 1 = output capacity in units of 97 bytes (0: no
// limit), then the files, cut before each later "KOR2" (at most three files; one file is
// merged with a copy of itself).

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "merge/merge_engine.h"
#include "merge/progress_interface.h"
#include "platform/abort_retry_ignore.h"
#include "recording/recording_checker.h"
#include "recording/recording_set.h"
#include "support/fake_file_system.h"

namespace {

const std::string kOutput = "/fuzz/merged.tsd";

class CheckingProgress : public ProgressInterface {
 public:
  void AddMessage(const char* text, int32_t) override { FUZZ_CHECK(text != nullptr); }
  void SetPosition(int32_t position) override { FUZZ_CHECK(position >= 0 && position <= 100); }
  void ReportError(const char* text) override {
    FUZZ_CHECK(text != nullptr && *text != '\0');
    ++errors;
  }
  int errors = 0;
};

std::vector<test_support::FakeFileSystem::Bytes> CutFiles(const uint8_t* data, size_t size) {
  std::vector<size_t> starts{0};
  for (size_t i = 1; i + 4 <= size && starts.size() < 3; ++i) {
    if (data[i] == 'K' && data[i + 1] == 'O' && data[i + 2] == 'R' && data[i + 3] == '2') {
      starts.push_back(i);
    }
  }
  std::vector<test_support::FakeFileSystem::Bytes> files;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : size;
    files.emplace_back(data + starts[k], data + end);
  }
  if (files.size() == 1) files.push_back(files.front());
  return files;
}

// Options byte: bits 0-1 the answers to the newer-release notice (abort; ignore; retry, then
// ignore; retry, then abort), bit 2 no progress interface, bit 3 select every channel, bit 4
// deselect the first selected channel, bit 5 select a channel that no file has, bit 6 write on
// the stream's writer thread, bit 7 a larger buffer (buffers are small either way, so that
// inputs need several refills).
platform::AbortRetryIgnoreHandler ScriptedAnswers(uint8_t options) {
  return [script = options & 3, asked = 0](const std::string&) mutable {
    ++asked;
    FUZZ_CHECK(asked < 1000);  // a Retry loop that never ends
    switch (script) {
      case 0:
        return platform::Answer::kAbort;
      case 1:
        return platform::Answer::kIgnore;
      case 2:
        return asked % 2 ? platform::Answer::kRetry : platform::Answer::kIgnore;
      default:
        return asked % 2 ? platform::Answer::kRetry : platform::Answer::kAbort;
    }
  };
}

ChannelSelection Selection(const std::vector<std::string>& paths,
                           test_support::FakeFileSystem& files, uint8_t options) {
  ChannelSelection selection = LoadRecordingSet(paths, MergeOrder::kAsGiven, files).selection;
  if (options & 8) {
    for (auto& [name, merged] : selection) merged = true;
  }
  if (options & 16) {
    for (auto& [name, merged] : selection) {
      if (merged) {
        merged = false;
        break;
      }
    }
  }
  if (options & 32)
    selection
        ["\x7f"
         "absent"] = true;
  return selection;
}

uint32_t SelectedCount(const ChannelSelection& selection) {
  uint32_t count = 0;
  for (const auto& [name, merged] : selection) count += merged;
  return count;
}

// A successful output: the first header with the merged channel count, then complete packets
// to the very end, no packet that the merge drops, and start and summary packets linked to the
// offsets of the packets before them.
void CheckOutput(const test_support::FakeFileSystem::Bytes& out,
                 const test_support::FakeFileSystem::Bytes& first_input, uint32_t selected_count) {
  FUZZ_CHECK(out.size() >= KorFileHeader::kSize);
  KorFileHeader expected;
  std::copy_n(first_input.begin(), KorFileHeader::kSize, expected.bytes.begin());
  expected.setChannelCount(selected_count);
  FUZZ_CHECK(std::equal(expected.bytes.begin(), expected.bytes.end(), out.begin()));
  uint32_t last_start = 0;
  uint32_t last_summary = 0;
  uint32_t channel_headers = 0;
  size_t offset = KorFileHeader::kSize;
  while (offset < out.size()) {
    FUZZ_CHECK(out.size() - offset >= 4);
    const uint8_t* packet = out.data() + offset;
    const uint16_t tag = PacketPrefixView(packet).tag();
    const uint16_t size = PacketPrefixView(packet).size();
    FUZZ_CHECK(size >= kMinPacketSize && size <= kMaxPacketSize);
    FUZZ_CHECK(out.size() - offset >= size);
    if (tag & kDataPacketBit) {
      FUZZ_CHECK(size % 2 == 0);
      FUZZ_CHECK((tag & ~kDataPacketBit) < kMaxChannels);
    } else {
      FUZZ_CHECK(tag >= kTagChannelHeader && tag <= kTagTable && tag != kTagNine);
    }
    if (tag == kTagChannelHeader) ++channel_headers;
    if (tag == kTagTickStamped) FUZZ_CHECK(size >= TickPacketView::kMinSize);
    if (tag == kTagStart) {
      FUZZ_CHECK(size >= StartPacketView::kMinSize);
      const StartPacketReader start(packet);
      FUZZ_CHECK(start.previousSummaryOffset() == last_summary);
      last_start = static_cast<uint32_t>(offset);
    }
    if (tag == kTagSummary) {
      FUZZ_CHECK(size >= KorSummary::kSize);
      const SummaryPacketReader summary(packet);
      FUZZ_CHECK(summary.startPacketOffset() == last_start);
      FUZZ_CHECK(summary.previousSummaryOffset() == last_summary);
      last_summary = static_cast<uint32_t>(offset);
    }
    offset += size;
  }
  FUZZ_CHECK(channel_headers <= selected_count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t options = data[0];
  const size_t capacity = data[1] * size_t{97};
  test_support::FakeFileSystem files;
  std::vector<std::string> paths;
  size_t total_input = 0;
  for (test_support::FakeFileSystem::Bytes& bytes : CutFiles(data + 2, size - 2)) {
    paths.push_back("/fuzz/part" + std::to_string(paths.size() + 1) + ".tsd");
    total_input += bytes.size();
    files.AddFile(paths.back(), std::move(bytes));
  }
  ChannelSelection selection = Selection(paths, files, options);
  const uint32_t selected_count = SelectedCount(selection);
  if (capacity != 0) files.FailWritesAfter(capacity, ENOSPC);

  auto previous = platform::SetAbortRetryIgnoreHandler(ScriptedAnswers(options));
  CheckingProgress progress;
  MergeReport report;
  files.SetThreadedWrites(options & 64);
  const size_t buffer = kMaxPacketSize + (options >> 7) * size_t{4093};
  const bool merged = MergeRecordings(
      kOutput.c_str(), (options & 4) ? nullptr : &progress, paths, selection,
      MergeOptions{.fileSystem = &files, .report = &report, .bufferCapacity = buffer});
  platform::SetAbortRetryIgnoreHandler(std::move(previous));

  FUZZ_CHECK(files.OpenFiles() == 0);
  FUZZ_CHECK(merged == report.errorText.empty());
  if (!(options & 4)) FUZZ_CHECK(progress.errors == (merged ? 0 : 1));
  // A partial output whose trailer the disk refused keeps its own name; nothing else does.
  const std::string& where = report.keptAt.empty() ? kOutput : report.keptAt;
  FUZZ_CHECK(files.Holds(where));
  if (!report.keptAt.empty()) FUZZ_CHECK(!merged && !files.Holds(kOutput));
  const test_support::FakeFileSystem::Bytes out = files.Contents(where);
  if (capacity != 0) FUZZ_CHECK(out.size() <= capacity);
  if (files.FailedWrites() != 0) FUZZ_CHECK(!merged);
  if (merged) {
    FUZZ_CHECK(out.size() <= total_input);
    CheckOutput(out, files.Contents(paths.front()), selected_count);
    // What the merge calls merged is a recording by every rule of the checker.
    RecordingChecker checker;
    checker.Feed(out.data(), out.size());
    FUZZ_CHECK(checker.Finish().Passed());
  } else if (files.FailedWrites() == 0) {
    const std::string trailer = "\nFATAL ERROR: " + report.errorText + "\n";
    FUZZ_CHECK(out.size() >= trailer.size());
    FUZZ_CHECK(std::equal(trailer.begin(), trailer.end(), out.end() - trailer.size()));
  }
  return 0;
}
