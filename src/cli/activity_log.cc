#include "cli/activity_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "merge/output_name.h"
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

std::string NotAFile(const std::string& path) {
  return "the log " + path + " is not a regular file";
}

}  // namespace

std::unique_ptr<ActivityLog> ActivityLog::Open(const std::string& path,
                                               const std::vector<std::string>& inputs,
                                               const std::string& output, std::string& error) {
  return Open(path, inputs, std::vector<std::string>{output}, error);
}

std::optional<std::string> ActivityLog::NameProblem(const std::string& path) {
  switch (::NameProblem(path)) {
    case OutputProblem::kEmpty:
      return "the log's name is empty";
    case OutputProblem::kBlankName:
      return "the log's name is only white space";
    case OutputProblem::kFolderName:
      return "the log's name ends with \"/\"; give the name of a file to write";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> ActivityLog::Problem(const std::string& path,
                                                const std::vector<std::string>& inputs,
                                                const std::vector<std::string>& outputs) {
  platform::FileSystem& files = platform::DefaultFileSystem();
  for (const std::string& input : inputs) {
    if (platform::SameFile(path, input, files)) {
      return "the log " + path + " is one of the recordings";
    }
  }
  for (const std::string& output : outputs) {
    if (platform::SameFile(path, output, files)) return "the log " + path + " is the output";
  }
  // Looked at before it is opened (and again once it is): opening a FIFO would wait for a
  // reader, and a device is no place for a log.
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) return NotAFile(path);
  if (exists && HoldsRecording(path)) return "the log " + path + " holds a recording";
  return std::nullopt;
}

std::unique_ptr<ActivityLog> ActivityLog::Open(const std::string& path,
                                               const std::vector<std::string>& inputs,
                                               const std::vector<std::string>& outputs,
                                               std::string& error) {
  if (const std::optional<std::string> problem = Problem(path, inputs, outputs)) {
    error = *problem;
    return nullptr;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno == ENXIO ? NotAFile(path)
                           : "cannot write the log " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!IsRegularFile(fd)) {
    ::close(fd);
    error = NotAFile(path);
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
