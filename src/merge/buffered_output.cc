#include "merge/buffered_output.h"

#include <cstring>

BufferedOutput::BufferedOutput(std::unique_ptr<platform::OutputFile> file, size_t capacity)
    : file_(std::move(file)), buffer_(capacity) {}

void BufferedOutput::Write(const uint8_t* data, size_t count) {
  position_ += count;
  if (failed_) return;
  if (used_ + count > buffer_.size() && !Flush()) return;
  if (count >= buffer_.size()) {
    failed_ = !file_->Write(data, count);
    return;
  }
  std::memcpy(buffer_.data() + used_, data, count);
  used_ += count;
}

bool BufferedOutput::Flush() {
  if (!failed_ && used_ > 0) failed_ = !file_->Write(buffer_.data(), used_);
  used_ = 0;
  return !failed_;
}

bool BufferedOutput::Close() {
  if (closed_) return !failed_;
  closed_ = true;
  Flush();
  if (!file_->Close()) failed_ = true;
  return !failed_;
}
