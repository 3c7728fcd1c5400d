#include "merge/buffered_input.h"

#include <cstring>

BufferedInput::BufferedInput(std::unique_ptr<platform::InputFile> file, size_t capacity)
    : file_(std::move(file)),
      buffers_{std::vector<uint8_t>(capacity), std::vector<uint8_t>(capacity)} {}

size_t BufferedInput::Peek(size_t count) {
  size_t available = end_ - next_;
  if (available >= count || at_end_) return std::min(available, count);
  if (before_refill_) before_refill_();
  std::vector<uint8_t>& from = buffers_[current_];
  current_ ^= 1;
  std::vector<uint8_t>& to = buffers_[current_];
  std::memcpy(to.data(), from.data() + next_, available);
  next_ = 0;
  end_ = available;
  const size_t wanted = to.size() - end_;
  const size_t read = file_->Read(to.data() + end_, wanted);
  at_end_ = read < wanted;
  end_ += read;
  file_position_ += read;
  return std::min(end_, count);
}
