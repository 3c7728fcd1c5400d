/*
 * Small writes are copied into the current buffer, long or borrowed runs go out by reference, and
 * Submit either hands a block to the writer thread or, when the file does not allow that, writes
 * it at once. The two buffers alternate so one fills while the other is written; the mutex,
 * `busy_` and `changed_` carry one pending block between the caller and WriteBlocks.
 */
#include "merge/buffered_output.h"

#include <cstring>

BufferedOutput::BufferedOutput(std::unique_ptr<platform::OutputFile> file, size_t capacity)
    : file_(std::move(file)),
      buffers_{platform::PageAlignedBuffer(capacity), platform::PageAlignedBuffer(capacity)} {}

BufferedOutput::~BufferedOutput() {
  StopWriter();
}

void BufferedOutput::Write(const uint8_t* data, size_t count) {
  // Settling first puts the borrowed bytes given before these into the file ahead of them, keeping
  // the order given.
  Settle();
  position_ += count;
  FailIfClosed();
  if (Failed()) return;
  const size_t capacity = buffers_[0].size();
  if (used_ + count > capacity) SubmitBuffer();
  if (count >= capacity) {
    // The caller's memory is only lent for this call.
    WaitIdle();
    return WriteToFile(data, count);
  }
  std::memcpy(buffers_[current_].data() + used_, data, count);
  used_ += count;
}

void BufferedOutput::WriteBorrowed(const uint8_t* data, size_t count) {
  // Runs lying back to back join into one, so packets adjacent in the input's buffer go out as a
  // single write; a gap hands over what was gathered first.
  if (borrowed_count_ > 0 && data != borrowed_ + borrowed_count_) HandOver();
  if (borrowed_count_ == 0) borrowed_ = data;
  borrowed_count_ += count;
  position_ += count;
  FailIfClosed();
}

void BufferedOutput::HandOver() {
  const uint8_t* data = borrowed_;
  const size_t count = borrowed_count_;
  borrowed_count_ = 0;
  if (count == 0 || Failed()) return WaitIdle();
  // Short runs are gathered in the buffer; long ones go straight to the file.
  const size_t capacity = buffers_[0].size();
  // Example: with a capacity of 64, a 15-byte run is copied into the buffer, while a 16-byte run
  // is submitted from where it lies.
  if (count < capacity / 4) {
    if (used_ + count > capacity) SubmitBuffer();
    std::memcpy(buffers_[current_].data() + used_, data, count);
    used_ += count;
    return WaitIdle();
  }
  // The buffer goes out first so that its earlier bytes reach the file before the borrowed run.
  SubmitBuffer();
  Submit(data, count);
}

void BufferedOutput::Settle() {
  if (borrowed_count_ == 0 && !in_flight_) return;
  HandOver();
  WaitIdle();
}

bool BufferedOutput::Flush() {
  Settle();
  SubmitBuffer();
  WaitIdle();
  return !Failed();
}

bool BufferedOutput::Sync() {
  if (!Flush()) return false;
  if (!file_->Sync()) failed_ = true;
  return !Failed();
}

bool BufferedOutput::Close() {
  if (closed_) return !Failed();
  closed_ = true;
  Flush();
  StopWriter();
  if (!file_->Close()) failed_ = true;
  return !Failed();
}

// Bytes given after the file was closed can never reach it: the stream fails rather than
// starting a writer for a file that is gone.
void BufferedOutput::FailIfClosed() {
  if (closed_) failed_.store(true, std::memory_order_release);
}

void BufferedOutput::SubmitBuffer() {
  if (used_ == 0) return;
  Submit(buffers_[current_].data(), used_);
  // Submit returned once the block before was written: the other buffer is free.
  current_ ^= 1;
  used_ = 0;
}

void BufferedOutput::Submit(const uint8_t* data, size_t count) {
  if (!file_->WritesFromAnyThread()) return WriteToFile(data, count);
  if (!writer_.joinable()) writer_ = std::thread([this] { WriteBlocks(); });
  std::unique_lock lock(mutex_);
  // Waits until the block before is written, which keeps at most one in flight.
  changed_.wait(lock, [this] { return !busy_; });
  if (Failed()) return;
  pending_ = data;
  pending_count_ = count;
  busy_ = true;
  in_flight_ = true;
  changed_.notify_all();
}

void BufferedOutput::WaitIdle() {
  if (!in_flight_) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  in_flight_ = false;
}

void BufferedOutput::WriteToFile(const uint8_t* data, size_t count) {
  if (Failed()) return;
  if (!file_->Write(data, count)) return failed_.store(true, std::memory_order_release);
  if (tap_) tap_(data, count);
}

void BufferedOutput::WriteBlocks() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // `stopping_` ends the loop only when no block is pending, so a block submitted before the
    // stop is still written.
    changed_.wait(lock, [this] { return stopping_ || busy_; });
    if (!busy_) return;
    const uint8_t* data = pending_;
    const size_t count = pending_count_;
    lock.unlock();
    WriteToFile(data, count);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

void BufferedOutput::StopWriter() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  writer_.join();
}
