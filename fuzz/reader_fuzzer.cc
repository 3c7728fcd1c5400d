// Loads arbitrary bytes as a recording: every input ends in true or one line of error text,
// the file is closed again, and no more than the header, channel headers and summary are read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "recording/channel_selection.h"
#include "recording/loaded_recording.h"
#include "recording/recording_details.h"
#include "support/fake_file_system.h"

namespace {

const std::string kPath = "/fuzz/recording.tsd";

void CheckLoaded(const LoadedRecording& recording, size_t size) {
  const KorFileHeader* header = recording.Header();
  FUZZ_CHECK(header != nullptr && recording.Summary() != nullptr);
  FUZZ_CHECK(recording.ErrorText().empty());
  FUZZ_CHECK(recording.FileSize() == size);
  FUZZ_CHECK(recording.ChannelCount() == header->channelCount());
  FUZZ_CHECK(recording.Summary()->signature() == kSummarySignature);
  size_t slots_used = 0;
  for (uint32_t n = 0; n < kMaxChannels; ++n) {
    const int32_t slot = recording.ChannelSlot(n);
    if (slot < 0) continue;
    ++slots_used;
    FUZZ_CHECK(static_cast<size_t>(slot) < recording.ChannelCount());
    FUZZ_CHECK((recording.Channel(static_cast<size_t>(slot)).index() & 0x7FFF) == n);
  }
  FUZZ_CHECK(slots_used == recording.ChannelCount());

  ChannelSelection selection;
  const std::string text = RecordingDetailsText(recording, selection, "\n");
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  // Channel names and units are NUL-terminated fields; line breaks inside them add lines.
  FUZZ_CHECK(lines >= 7 + recording.ChannelCount());
  FUZZ_CHECK(text.find('\0') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test_support::FakeFileSystem files;
  files.AddFile(kPath, test_support::FakeFileSystem::Bytes(data, data + size));
  {
    LoadedRecording recording(files);
    const bool loaded = recording.Load(kPath);
    FUZZ_CHECK(!recording.IsOpen());
    FUZZ_CHECK(files.OpenFiles() == 0);
    FUZZ_CHECK(recording.FilePath() == kPath);
    KorFileHeader header;
    std::copy_n(data, std::min<size_t>(size, KorFileHeader::kSize), header.bytes.begin());
    const uint64_t channels = size >= KorFileHeader::kSize ? header.channelCount() : 0;
    FUZZ_CHECK(files.BytesRead() <= 512 + 64 * (channels <= kMaxChannels ? channels : 0) + 64);
    if (loaded) {
      CheckLoaded(recording, size);
    } else {
      FUZZ_CHECK(recording.ErrorText().rfind(kPath + ": ", 0) == 0);
      FUZZ_CHECK(recording.FileSize() == 0);
    }
  }
  {
    // A second Open while the file is still open is refused and leaves nothing open.
    RecordingHeaderReader parser(files);
    if (parser.Open(kPath)) {
      FUZZ_CHECK(parser.IsOpen());
      FUZZ_CHECK(!parser.Open(kPath));
      FUZZ_CHECK(parser.ErrorText() == kPath + ": File is not closed");
      FUZZ_CHECK(!parser.IsOpen());
    }
    FUZZ_CHECK(files.OpenFiles() == 0);
  }
  return 0;
}
