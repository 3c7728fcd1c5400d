/*
 * Supplies the dry run's two write paths. CreateOutput returns a CountingOutput that adds each
 * write's size to the shared counter, passes the bytes to the tap and reports every call as
 * succeeding. RenameWithoutReplacing moves nothing but still fails, as the real one would, when
 * the target exists.
 */
#include "plan/dry_run_file_system.h"

#include <cerrno>

#include "platform/file_error.h"

namespace {

class CountingOutput : public platform::OutputFile {
 public:
  CountingOutput(std::atomic<uint64_t>& written, const DryRunFileSystem::OutputTap& tap)
      : written_(written), tap_(tap) {}
  bool Write(const void* data, size_t count) override {
    written_ += count;
    if (tap_) tap_(static_cast<const uint8_t*>(data), count);
    return true;
  }
  bool Sync() override { return true; }
  bool Close() override { return true; }
  int SystemError() const override { return 0; }
  bool WritesFromAnyThread() const override { return true; }

 private:
  std::atomic<uint64_t>& written_;
  // Both members refer into the DryRunFileSystem, so an output must not outlive it.
  const DryRunFileSystem::OutputTap& tap_;
};

}  // namespace

std::unique_ptr<platform::OutputFile> DryRunFileSystem::CreateOutput(const std::string& path) {
  // The real output is created exclusively: a name taken (a stale partial file) fails it.
  if (real_.PathExists(path)) {
    throw platform::FileError::FromErrno(EEXIST, platform::FileError::Operation::kCreate, path);
  }
  // Reset on each creation, so BytesWritten counts only the latest output.
  written_ = 0;
  return std::make_unique<CountingOutput>(written_, tap_);
}

void DryRunFileSystem::RenameWithoutReplacing(const std::string&, const std::string& to) {
  if (real_.PathExists(to)) {
    throw platform::FileError::FromErrno(EEXIST, platform::FileError::Operation::kRename, to);
  }
}
