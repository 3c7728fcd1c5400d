/*
 * Produces a synthetic recording's bytes on demand. Length is each piece's size times its repeat
 * count, summed, and CopyAt fills any window of that stream, which AddTo exposes as a generated
 * file.
 */
#include "support/synthetic_recording.h"

#include <algorithm>
#include <cstring>

namespace test_support {

uint64_t SyntheticRecording::Length() const {
  uint64_t length = 0;
  for (const Piece& piece : pieces) length += piece.bytes.size() * piece.repeat;
  return length;
}

// Example: one piece of 4 bytes repeated 3 times, offset 5, count 10. It copies bytes[1..3], then
// bytes[0..3], and stops at the piece's end (12). An empty piece has size 0 and is skipped, so %
// never divides by zero.
void SyntheticRecording::CopyAt(uint64_t offset, uint8_t* out, size_t count) const {
  size_t done = 0;
  uint64_t start = 0;
  for (const Piece& piece : pieces) {
    const uint64_t size = piece.bytes.size() * piece.repeat;
    while (done < count && offset + done < start + size) {
      const uint64_t inside = (offset + done - start) % piece.bytes.size();
      const size_t n = static_cast<size_t>(std::min<uint64_t>(
          {piece.bytes.size() - inside, count - done, start + size - (offset + done)}));
      std::memcpy(out + done, piece.bytes.data() + inside, n);
      done += n;
    }
    start += size;
  }
}

void SyntheticRecording::AddTo(FakeFileSystem& files, const std::string& path) const {
  files.AddGeneratedFile(path, Length(),
                         [recording = *this](uint64_t offset, uint8_t* out, size_t count) {
                           recording.CopyAt(offset, out, count);
                         });
}

}  // namespace test_support
