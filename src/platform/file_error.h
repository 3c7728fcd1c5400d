#pragma once

#include <exception>
#include <string>

namespace platform {

// What went wrong with a file, in words that name the file ("/data/rec1.tsd was not found.").
// Raised by the file layer; the reader and the engine turn it into their one line of error text.
class FileError : public std::exception {
 public:
  enum class Operation { kOpen, kRead, kSeek, kWrite, kCreate, kRename, kSync };

  FileError(int system_error, std::string text);

  // The description of `system_error` (an errno value) for `operation` on `path`.
  static FileError FromErrno(int system_error, Operation operation, const std::string& path);
  // `path` names something that is not a regular file (a FIFO, a device, a socket).
  static FileError NotRegularFile(const std::string& path);

  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& Text() const { return text_; }
  int SystemError() const { return system_error_; }

 private:
  int system_error_;
  std::string text_;
};

}  // namespace platform
