#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/file_system.h"

// Reads a file through one large buffer and hands out its bytes in place, so the engine can
// parse, edit and pass on a packet without copying it. Failures raise FileError.
class BufferedInput {
 public:
  static constexpr size_t kDefaultCapacity = size_t{1} << 20;

  // `capacity` must hold the largest request to Peek.
  explicit BufferedInput(std::unique_ptr<platform::InputFile> file,
                         size_t capacity = kDefaultCapacity);

  // Makes `count` bytes available at Data(); returns how many are (fewer only at the end of the
  // file). May move the buffered bytes: anything that still points into them must be settled
  // by the hook given to OnRefill first.
  size_t Peek(size_t count);
  uint8_t* Data() { return buffer_.data() + next_; }
  void Consume(size_t count) { next_ += count; }
  void OnRefill(std::function<void()> hook) { before_refill_ = std::move(hook); }

  // Offset of the byte at Data().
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
  bool at_end_ = false;
  std::function<void()> before_refill_;
};
