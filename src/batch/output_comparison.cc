/*
 * Streams a merge's bytes against an existing file, reading the file in step and remembering the
 * first offset where the two part; a read failure stops reading and keeps the platform's text.
 */
#include "batch/output_comparison.h"

#include <algorithm>

#include "platform/file_error.h"

OutputComparison::OutputComparison(std::string path, platform::FileSystem& file_system)
    : path_(std::move(path)), file_system_(file_system) {
  try {
    file_ = file_system_.OpenInput(path_);
    file_size_ = file_->Length();
  } catch (const platform::FileError& error) {
    file_.reset();
    read_error_ = error.Text();
  }
}

OutputComparison::~OutputComparison() {
  if (file_) file_->Abort();
}

void OutputComparison::Compare(const uint8_t* data, size_t count) {
  const uint64_t at = compared_;
  compared_ += count;
  if (!file_ || difference_) return;
  if (buffer_.size() < count) buffer_.resize(count);
  size_t read = 0;
  try {
    read = file_->Read(buffer_.data(), count);
  } catch (const platform::FileError& error) {
    read_error_ = error.Text();
    file_.reset();
    return;
  }
  const auto [mismatch, ignored] = std::mismatch(data, data + read, buffer_.data());
  // A short read also counts as a difference, placed at the end of what matched: with at 100,
  // count 50 and 30 bytes read that all agree, the difference is 130.
  if (mismatch != data + read || read < count) difference_ = at + uint64_t(mismatch - data);
}

std::optional<uint64_t> OutputComparison::FirstDifference(uint64_t merged_size) const {
  if (difference_) return difference_;
  if (file_size_ != merged_size) return std::min(file_size_, merged_size);
  return std::nullopt;
}
