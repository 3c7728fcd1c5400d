// CheckRecordingFile, declared with the checker: the checker fed from a file.
#include <algorithm>
#include <memory>

#include "check/recording_checker.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/page_aligned_buffer.h"

CheckReport CheckRecordingFile(const std::string& path, platform::FileSystem& file_system,
                               size_t buffer_size) {
  RecordingChecker checker;
  uint64_t read = 0;
  try {
    const std::unique_ptr<platform::InputFile> file = file_system.OpenInput(path);
    platform::PageAlignedBuffer buffer(std::max<size_t>(buffer_size, 1));
    while (const size_t count = file->Read(buffer.data(), buffer.size())) {
      checker.Feed(buffer.data(), count);
      read += count;
      // Damage that ends the readable stream leaves only the summary at the end to look at:
      // gigabytes after it need not be read.
      if (checker.OnlyTheEndMatters()) {
        const uint64_t length = file->Length();
        const uint64_t end = length > KorSummary::kSize ? length - KorSummary::kSize : 0;
        if (end > read) {
          file->Seek(end);
          checker.SkipTo(end);
          read = end;
        }
      }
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
