#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

// Compares what a merge writes, as it comes, with a file that is there: the merge's bytes need
// not be kept, and the file is read once, front to back, up to its first difference.
class OutputComparison {
 public:
  OutputComparison(std::string path, platform::FileSystem& file_system);
  ~OutputComparison();

  // The merge's next bytes; called one call at a time.
  void Compare(const uint8_t* data, size_t count);
  // After the merge wrote `merged_size` bytes in all: where the file first differs from them
  // (its length, when it is a part of them or they a part of it); nullopt when it is the same.
  std::optional<uint64_t> FirstDifference(uint64_t merged_size) const;
  // The platform's text when the file could not be read; empty when it could.
  const std::string& ReadError() const { return read_error_; }
  uint64_t FileSize() const { return file_size_; }

 private:
  const std::string path_;
  platform::FileSystem& file_system_;
  std::unique_ptr<platform::InputFile> file_;
  std::vector<uint8_t> buffer_;
  uint64_t file_size_ = 0;
  uint64_t compared_ = 0;  // bytes of the merge compared so far
  std::optional<uint64_t> difference_;
  std::string read_error_;
};
