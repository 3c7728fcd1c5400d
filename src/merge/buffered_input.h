#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/file_system.h"

// Serves small reads (a packet prefix, then its body) from large reads of the file, so the
// engine can read packet by packet at the speed of a copy. Failures raise FileError.
class BufferedInput {
 public:
  static constexpr size_t kDefaultCapacity = size_t{1} << 20;

  explicit BufferedInput(std::unique_ptr<platform::InputFile> file,
                         size_t capacity = kDefaultCapacity);

  // Copies up to `count` bytes; fewer only at the end of the file.
  size_t Read(uint8_t* destination, size_t count);
  // Offset of the next byte a Read returns.
  uint64_t Position() const { return file_position_ - (end_ - next_); }
  uint64_t Length() { return file_->Length(); }
  void Close() { file_->Close(); }
  void Abort() noexcept { file_->Abort(); }

 private:
  std::unique_ptr<platform::InputFile> file_;
  std::vector<uint8_t> buffer_;
  size_t next_ = 0;
  size_t end_ = 0;
  uint64_t file_position_ = 0;  // offset just after the buffered bytes
};
