#include "merge/buffered_output.h"

#include <cstring>

BufferedOutput::BufferedOutput(std::unique_ptr<platform::OutputFile> file, size_t capacity)
    : file_(std::move(file)), buffer_(capacity) {}

void BufferedOutput::Write(const uint8_t* data, size_t count) {
  Settle();
  position_ += count;
  if (failed_) return;
  if (used_ + count > buffer_.size() && !Flush()) return;
  if (count >= buffer_.size()) return WriteToFile(data, count);
  std::memcpy(buffer_.data() + used_, data, count);
  used_ += count;
}

void BufferedOutput::WriteBorrowed(const uint8_t* data, size_t count) {
  if (borrowed_count_ > 0 && data != borrowed_ + borrowed_count_) Settle();
  if (borrowed_count_ == 0) borrowed_ = data;
  borrowed_count_ += count;
  position_ += count;
}

void BufferedOutput::Settle() {
  if (borrowed_count_ == 0) return;
  const uint8_t* data = borrowed_;
  const size_t count = borrowed_count_;
  borrowed_count_ = 0;
  if (failed_) return;
  // Short runs are gathered in the buffer; long ones go straight to the file.
  if (count < buffer_.size() / 4) {
    if (used_ + count > buffer_.size() && !Flush()) return;
    std::memcpy(buffer_.data() + used_, data, count);
    used_ += count;
    return;
  }
  if (!Flush()) return;
  WriteToFile(data, count);
}

bool BufferedOutput::Flush() {
  Settle();
  if (used_ > 0) WriteToFile(buffer_.data(), used_);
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

void BufferedOutput::WriteToFile(const uint8_t* data, size_t count) {
  if (!failed_ && !file_->Write(data, count)) failed_ = true;
}
