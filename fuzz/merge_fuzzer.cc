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
#include "check/recording_checker.h"
#include "merge/merge_engine.h"
#include "merge/merge_observer.h"
#include "recording/recording_set.h"
#include "support/fake_file_system.h"

namespace {

const std::string kOutput = "/fuzz/merged.tsd";

// Checks what the engine reports, and answers the newer-release question from a script (the
// options' bits 0-1: abort; ignore; retry, then ignore; retry, then abort).
class CheckingObserver final : public MergeObserver {
 public:
  explicit CheckingObserver(int script) : script_(script) {}

  void OnPosition(int32_t position) override { FUZZ_CHECK(position >= 0 && position <= 100); }
  void OnLine(LineKind kind, const std::string& text) override {
    if (kind != LineKind::kError) return;
    FUZZ_CHECK(!text.empty());
    ++errors;
  }
  platform::Answer AskAboutNewerRelease(const NewerReleaseQuestion&) override {
    ++asked_;
    FUZZ_CHECK(asked_ < 1000);  // a Retry loop that never ends
    switch (script_) {
      case 0:
        return platform::Answer::kAbort;
      case 1:
        return platform::Answer::kIgnore;
      case 2:
        return asked_ % 2 ? platform::Answer::kRetry : platform::Answer::kIgnore;
      default:
        return asked_ % 2 ? platform::Answer::kRetry : platform::Answer::kAbort;
    }
  }
  int errors = 0;

 private:
  const int script_;
  int asked_ = 0;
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

// Options byte: bits 0-1 the answers to the newer-release question (see CheckingObserver), bit 2
// no observer (the question is then answered Abort), bit 3 select every channel, bit 4
// deselect the first selected channel, bit 5 select a channel that no file has, bit 6 write on
// the stream's writer thread, bit 7 a larger buffer (buffers are small either way, so that
// inputs need several refills).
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
    FUZZ_CHECK(IsValidPacketSize(size));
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

  CheckingObserver observer(options & 3);
  MergeReport report;
  files.SetThreadedWrites(options & 64);
  const size_t buffer = kMaxPacketSize + (options >> 7) * size_t{4093};
  const bool merged = MergeRecordings(kOutput, paths, selection,
                                      MergeOptions{.file_system = &files,
                                                   .report = &report,
                                                   .observer = (options & 4) ? nullptr : &observer,
                                                   .buffer_capacity = buffer});

  FUZZ_CHECK(files.OpenFiles() == 0);
  FUZZ_CHECK(merged == report.error_text.empty());
  if (!(options & 4)) FUZZ_CHECK(observer.errors == (merged ? 0 : 1));
  // A partial output whose trailer the disk refused keeps its own name; nothing else does.
  const std::string& where = report.kept_at.empty() ? kOutput : report.kept_at;
  FUZZ_CHECK(files.Holds(where));
  if (!report.kept_at.empty()) FUZZ_CHECK(!merged && !files.Holds(kOutput));
  const test_support::FakeFileSystem::Bytes out = files.Contents(where);
  if (capacity != 0) FUZZ_CHECK(out.size() <= capacity);
  if (files.FailedWrites() != 0) FUZZ_CHECK(!merged);
  if (merged) {
    FUZZ_CHECK(out.size() <= total_input);
    CheckOutput(out, files.Contents(paths.front()), selected_count);
    // What the merge calls merged is a recording by every rule of the checker, links exact.
    RecordingChecker checker(LinkRule::kExact);
    checker.Feed(out.data(), out.size());
    FUZZ_CHECK(checker.Finish().Passed());
  } else if (files.FailedWrites() == 0) {
    const std::string trailer = "\nFATAL ERROR: " + report.error_text + "\n";
    FUZZ_CHECK(out.size() >= trailer.size());
    FUZZ_CHECK(std::equal(trailer.begin(), trailer.end(), out.end() - trailer.size()));
  }
  return 0;
}
