// CheckRecordingFile, declared with the checker: the checker fed from a file.
#include <algorithm>
#include <memory>
#include <new>

#include "platform/file_error.h"
#include "platform/file_system.h"
#include "recording/recording_checker.h"

namespace {

// The kernel copies a file into a page-aligned buffer at about twice the speed of one that
// starts 16 bytes into a page, as an ordinary large allocation does.
class PageAlignedBuffer {
 public:
  static constexpr std::align_val_t kPage{4096};
  explicit PageAlignedBuffer(size_t size)
      : size_(size), data_(static_cast<uint8_t*>(::operator new(size, kPage))) {}
  ~PageAlignedBuffer() { ::operator delete(data_, kPage); }
  PageAlignedBuffer(const PageAlignedBuffer&) = delete;
  PageAlignedBuffer& operator=(const PageAlignedBuffer&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  uint8_t* data_;
};

}  // namespace

CheckReport CheckRecordingFile(const std::string& path, platform::FileSystem& file_system,
                               size_t buffer_size) {
  RecordingChecker checker;
  uint64_t read = 0;
  try {
    const std::unique_ptr<platform::InputFile> file = file_system.OpenInput(path);
    PageAlignedBuffer buffer(std::max<size_t>(buffer_size, 1));
    while (const size_t count = file->Read(buffer.data(), buffer.size())) {
      checker.Feed(buffer.data(), count);
      read += count;
    }
    file->Close();
  } catch (const platform::FileError& error) {
    // Rules on the end of a file would judge the place where reading stopped: report nothing.
    CheckReport report;
    report.readable = false;
    report.read_error = error.Text();
    report.file_size = read;
    return report;
  }
  return checker.Finish();
}
