#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/file_system.h"
#include "platform/page_aligned_buffer.h"

// Reads files one after the other through two large buffers in turn and hands out their bytes
// in place, so the engine can parse, edit and pass on a packet without copying it, and the
// bytes of one buffer can still be on their way out while the next is read. The buffers serve
// every file of a run, so that many small files cost no more than their bytes. Failures raise
// FileError.
class BufferedInput {
 public:
  static constexpr size_t kDefaultCapacity = platform::kStreamBufferSize;

  // `capacity` must hold the largest request to Peek.
  explicit BufferedInput(size_t capacity = kDefaultCapacity);

  // Starts on `file`, from its beginning. Nothing may point into the buffers any more.
  void Start(std::unique_ptr<platform::InputFile> file);
  // The file being read; null between files.
  platform::InputFile* File() const { return file_.get(); }

  // Makes `count` bytes available at Data(); returns how many are (fewer only at the end of the
  // file). May move on to the other buffer, and reads into it: the hook given to OnRefill runs
  // first, and must make sure that nothing still points into that other buffer.
  size_t Peek(size_t count);
  uint8_t* Data() { return buffers_[current_].data() + next_; }
  void Consume(size_t count) { next_ += count; }
  void OnRefill(std::function<void()> hook) { before_refill_ = std::move(hook); }

  // Offset of the byte at Data().
  uint64_t Position() const { return file_position_ - (end_ - next_); }
  // Closes the file (a failure raises FileError); the buffers stay for the next.
  void Close();
  // Drops the file without a word.
  void Abort() noexcept;

 private:
  const size_t capacity_;
  // Not zeroed: every byte handed out has been read first.
  platform::PageAlignedBuffer buffers_[2];
  std::unique_ptr<platform::InputFile> file_;
  int current_ = 0;
  size_t next_ = 0;
  size_t end_ = 0;
  uint64_t file_position_ = 0;  // offset just after the buffered bytes
  bool at_end_ = false;
  std::function<void()> before_refill_;
};
