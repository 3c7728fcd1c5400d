#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/page_aligned_buffer.h"

// The merged recording as a buffered stream. Like a standard stream, the first failure puts it
// into a failed state in which further writes are ignored; Position() counts every byte given.
// Runs of borrowed bytes (packets still in the input's buffer) are written straight from there,
// so the common case copies nothing in user space. When the file allows it, each block is
// written on a thread of its own while the caller goes on; at most one block is in flight.
class BufferedOutput {
 public:
  static constexpr size_t kDefaultCapacity = platform::kStreamBufferSize;

  explicit BufferedOutput(std::unique_ptr<platform::OutputFile> file,
                          size_t capacity = kDefaultCapacity);
  ~BufferedOutput();

  // Copies the bytes.
  void Write(const uint8_t* data, size_t count);
  // Takes the bytes by reference: they must stay unchanged until they are handed over and that
  // hand-over is finished (see HandOver), or until Settle().
  void WriteBorrowed(const uint8_t* data, size_t count);
  // Starts writing the borrowed bytes and returns; they must stay unchanged until the next
  // HandOver() or Settle() returns. Returns once everything handed over before is written.
  void HandOver();
  // Writes or copies the borrowed bytes and waits for everything in flight, so that no memory
  // given to the stream is referenced any more.
  void Settle();
  // Writes everything given so far; false when the stream is (now) failed.
  bool Flush();
  // Flushes, then waits until the file's data is on the disk; false when anything was lost.
  bool Sync();
  // Flushes and closes; false when anything was lost.
  bool Close();

  // Sees every block after it reached the file, in order, on the thread that wrote it (the
  // writer thread when there is one): set it before the first write.
  void Tap(std::function<void(const uint8_t* data, size_t count)> tap) { tap_ = std::move(tap); }

  uint64_t Position() const { return position_; }
  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  int SystemError() const { return file_->SystemError(); }

 private:
  void FailIfClosed();
  void SubmitBuffer();
  void Submit(const uint8_t* data, size_t count);
  void WaitIdle();
  void WriteToFile(const uint8_t* data, size_t count);
  void WriteBlocks();
  void StopWriter();

  std::unique_ptr<platform::OutputFile> file_;
  platform::PageAlignedBuffer buffers_[2];  // filled in turn: one may be in flight
  int current_ = 0;
  size_t used_ = 0;
  const uint8_t* borrowed_ = nullptr;
  size_t borrowed_count_ = 0;
  uint64_t position_ = 0;
  std::atomic<bool> failed_ = false;
  bool closed_ = false;
  bool in_flight_ = false;  // a block was handed to the writer and not yet waited for

  // The block in flight, handed from the caller to the writer thread.
  std::mutex mutex_;
  std::condition_variable changed_;
  const uint8_t* pending_ = nullptr;
  size_t pending_count_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread writer_;
  std::function<void(const uint8_t*, size_t)> tap_;
};
