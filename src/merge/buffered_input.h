#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/file_system.h"

// Reads a file through two large buffers in turn and hands out its bytes in place, so the engine
// can parse, edit and pass on a packet without copying it, and the bytes of one buffer can still
// be on their way out while the next is read. Failures raise FileError.
class BufferedInput {
 public:
  static constexpr size_t kDefaultCapacity = size_t{1} << 20;

  // `capacity` must hold the largest request to Peek.
  explicit BufferedInput(std::unique_ptr<platform::InputFile> file,
                         size_t capacity = kDefaultCapacity);

  // Makes `count` bytes available at Data(); returns how many are (fewer only at the end of the
  // file). May move on to the other buffer, and reads into it: the hook given to OnRefill runs
  // first, and must make sure that nothing still points into that other buffer.
  size_t Peek(size_t count);
  uint8_t* Data() { return buffers_[current_].data() + next_; }
  void Consume(size_t count) { next_ += count; }
  void OnRefill(std::function<void()> hook) { before_refill_ = std::move(hook); }

  // Offset of the byte at Data().
  uint64_t Position() const { return file_position_ - (end_ - next_); }
  uint64_t Length() { return file_->Length(); }
  void Close() { file_->Close(); }
  void Abort() noexcept { file_->Abort(); }

 private:
  std::unique_ptr<platform::InputFile> file_;
  std::vector<uint8_t> buffers_[2];
  int current_ = 0;
  size_t next_ = 0;
  size_t end_ = 0;
  uint64_t file_position_ = 0;  // offset just after the buffered bytes
  bool at_end_ = false;
  std::function<void()> before_refill_;
};
