#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/file_system.h"

// The merged recording as a buffered stream: writes are collected into large writes of the
// file. Like a standard stream, the first failure puts it into a failed state in which further
// writes are ignored; Position() counts every byte given to Write.
class BufferedOutput {
 public:
  static constexpr size_t kDefaultCapacity = size_t{1} << 20;

  explicit BufferedOutput(std::unique_ptr<platform::OutputFile> file,
                          size_t capacity = kDefaultCapacity);

  void Write(const uint8_t* data, size_t count);
  // Writes what is buffered; false when the stream is (now) failed.
  bool Flush();
  // Flushes and closes; false when anything was lost.
  bool Close();

  uint64_t Position() const { return position_; }
  bool Failed() const { return failed_; }
  int SystemError() const { return file_->SystemError(); }

 private:
  std::unique_ptr<platform::OutputFile> file_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  uint64_t position_ = 0;
  bool failed_ = false;
  bool closed_ = false;
};
