#include "merge/buffered_input.h"

#include <cstring>

BufferedInput::BufferedInput(std::unique_ptr<platform::InputFile> file, size_t capacity)
    : file_(std::move(file)), buffer_(capacity) {}

size_t BufferedInput::Peek(size_t count) {
  size_t available = end_ - next_;
  if (available >= count || at_end_) return std::min(available, count);
  if (before_refill_) before_refill_();
  std::memmove(buffer_.data(), buffer_.data() + next_, available);
  next_ = 0;
  end_ = available;
  const size_t wanted = buffer_.size() - end_;
  const size_t read = file_->Read(buffer_.data() + end_, wanted);
  at_end_ = read < wanted;
  end_ += read;
  file_position_ += read;
  return std::min(end_, count);
}
