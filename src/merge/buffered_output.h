#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/file_system.h"

// The merged recording as a buffered stream. Like a standard stream, the first failure puts it
// into a failed state in which further writes are ignored; Position() counts every byte given.
// Runs of borrowed bytes (packets still in the input's buffer) are written straight from there,
// so the common case copies nothing in user space.
class BufferedOutput {
 public:
  static constexpr size_t kDefaultCapacity = size_t{1} << 20;

  explicit BufferedOutput(std::unique_ptr<platform::OutputFile> file,
                          size_t capacity = kDefaultCapacity);

  // Copies the bytes.
  void Write(const uint8_t* data, size_t count);
  // Takes the bytes by reference: they must stay unchanged until the next Settle().
  void WriteBorrowed(const uint8_t* data, size_t count);
  // Writes or copies the borrowed bytes, so that their memory may change.
  void Settle();
  // Writes everything given so far; false when the stream is (now) failed.
  bool Flush();
  // Flushes and closes; false when anything was lost.
  bool Close();

  uint64_t Position() const { return position_; }
  bool Failed() const { return failed_; }
  int SystemError() const { return file_->SystemError(); }

 private:
  void WriteToFile(const uint8_t* data, size_t count);

  std::unique_ptr<platform::OutputFile> file_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  const uint8_t* borrowed_ = nullptr;
  size_t borrowed_count_ = 0;
  uint64_t position_ = 0;
  bool failed_ = false;
  bool closed_ = false;
};
