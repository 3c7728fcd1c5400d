#include "cli/activity_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/same_file.h"
#include "platform/write_all.h"

namespace {

// The path with "." and ".." resolved and made absolute, so that two spellings of one name
// that does not exist yet compare equal.
std::string Spelled(const std::string& path) {
  std::error_code ignored;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ignored);
  return resolved.empty() ? path : resolved.string();
}

bool Names(const std::string& log, const std::string& file) {
  return platform::SameFile(log, file) || Spelled(log) == Spelled(file);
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
  for (const std::string& input : inputs) {
    if (Names(path, input)) {
      error = "the log " + path + " is one of the recordings";
      return nullptr;
    }
  }
  for (const std::string& output : outputs) {
    if (Names(path, output)) {
      error = "the log " + path + " is the output";
      return nullptr;
    }
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot write the log " + path + ": " + std::strerror(errno);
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
