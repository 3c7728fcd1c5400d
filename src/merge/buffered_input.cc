/*
 * Keeps a file's unread bytes in one buffer; when a request needs more than remain, the remainder
 * moves to the front of the other buffer and the file fills the rest, so bytes handed out earlier
 * stay put until the next switch.
 */
#include "merge/buffered_input.h"

#include <algorithm>
#include <cstring>

BufferedInput::BufferedInput(size_t capacity)
    : capacity_(capacity),
      buffers_{platform::PageAlignedBuffer(capacity), platform::PageAlignedBuffer(capacity)} {}

void BufferedInput::Start(std::unique_ptr<platform::InputFile> file) {
  file_ = std::move(file);
  current_ = 0;
  next_ = 0;
  end_ = 0;
  file_position_ = 0;
  at_end_ = false;
}

size_t BufferedInput::Peek(size_t count) {
  size_t available = end_ - next_;
  if (available >= count || at_end_) return std::min(available, count);
  if (before_refill_) before_refill_();
  const uint8_t* from = buffers_[current_].data();
  // Example: capacity 100, next_ 90, end_ 100, Peek(20) copies 10 bytes into the other buffer,
  // then asks the file for up to 90 more.
  current_ ^= 1;
  uint8_t* to = buffers_[current_].data();
  std::memcpy(to, from + next_, available);
  next_ = 0;
  end_ = available;
  const size_t wanted = capacity_ - end_;
  const size_t read = file_->Read(to + end_, wanted);
  if (on_read_ && read > 0) on_read_(to + end_, read);
  at_end_ = read < wanted;
  end_ += read;
  file_position_ += read;
  return std::min(end_, count);
}

void BufferedInput::Close() {
  std::unique_ptr<platform::InputFile> file = std::move(file_);
  if (file) file->Close();
}

void BufferedInput::Abort() noexcept {
  if (file_) file_->Abort();
  file_.reset();
}
