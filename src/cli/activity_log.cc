#include "cli/activity_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/same_file.h"
#include "platform/write_all.h"
#include "recording/records.h"

namespace {

bool IsRegularFile(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Whether the file at `path` begins as a recording does. A log that can be written but not
// read is taken as text.
bool HoldsRecording(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[KorFileHeader::kMagic.size()] = {};
  const bool recording =
      IsRegularFile(fd) &&
      ::pread(fd, magic, sizeof magic, 0) == static_cast<ssize_t>(sizeof magic) &&
      std::string_view(magic, sizeof magic) == KorFileHeader::kMagic;
  ::close(fd);
  return recording;
}

}  // namespace

std::unique_ptr<ActivityLog> ActivityLog::Open(const std::string& path,
                                               const std::vector<std::string>& inputs,
                                               const std::string& output, std::string& error) {
  return Open(path, inputs, std::vector<std::string>{output}, error);
}

std::unique_ptr<ActivityLog> ActivityLog::Open(const std::string& path,
                                               const std::vector<std::string>& inputs,
                                               const std::vector<std::string>& outputs,
                                               std::string& error) {
  platform::FileSystem& files = platform::DefaultFileSystem();
  for (const std::string& input : inputs) {
    if (platform::SameFile(path, input, files)) {
      error = "the log " + path + " is one of the recordings";
      return nullptr;
    }
  }
  for (const std::string& output : outputs) {
    if (platform::SameFile(path, output, files)) {
      error = "the log " + path + " is the output";
      return nullptr;
    }
  }
  // Looked at before it is opened, and again once it is: opening a FIFO would wait for a
  // reader, and a device is no place for a log.
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  const std::string not_a_file = "the log " + path + " is not a regular file";
  if (exists && !S_ISREG(status.st_mode)) {
    error = not_a_file;
    return nullptr;
  }
  if (exists && HoldsRecording(path)) {
    error = "the log " + path + " holds a recording";
    return nullptr;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    error =
        errno == ENXIO ? not_a_file : "cannot write the log " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!IsRegularFile(fd)) {
    ::close(fd);
    error = not_a_file;
    return nullptr;
  }
  return std::unique_ptr<ActivityLog>(new ActivityLog(fd, path));
}

ActivityLog::~ActivityLog() {
  if (fd_ >= 0) ::close(fd_);
}

void ActivityLog::Line(const std::string& text) {
  if (Failed()) return;
  const std::string line = text + "\n";
  error_ = platform::WriteAll(fd_, line.data(), line.size());
}

std::string ActivityLog::Reason() const {
  return std::strerror(error_);
}
