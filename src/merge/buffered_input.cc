#include "merge/buffered_input.h"

#include <cstring>

BufferedInput::BufferedInput(std::unique_ptr<platform::InputFile> file, size_t capacity)
    : file_(std::move(file)), buffer_(capacity) {}

size_t BufferedInput::Read(uint8_t* destination, size_t count) {
  size_t copied = 0;
  while (copied < count) {
    if (next_ == end_) {
      next_ = 0;
      end_ = file_->Read(buffer_.data(), buffer_.size());
      file_position_ += end_;
      if (end_ == 0) break;
    }
    size_t n = std::min(count - copied, end_ - next_);
    std::memcpy(destination + copied, buffer_.data() + next_, n);
    next_ += n;
    copied += n;
  }
  return copied;
}
