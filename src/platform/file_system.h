#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// A file opened for reading. Every failure raises FileError naming the file.
class InputFile {
 public:
  virtual ~InputFile() = default;

  // Reads up to `count` bytes; fewer only at the end of the file.
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual void Seek(uint64_t offset) = 0;
  virtual uint64_t Position() const = 0;
  virtual uint64_t Length() = 0;
  // Ordinary close: a failure raises FileError.
  virtual void Close() = 0;
  // Abort-style close: never reports an error.
  virtual void Abort() noexcept = 0;
};

// A file created for writing. Failures are returned, not raised, so a caller can keep a
// stream-like failed state; SystemError() tells the operating system's reason.
class OutputFile {
 public:
  virtual ~OutputFile() = default;

  // Writes all `count` bytes or returns false.
  virtual bool Write(const void* buffer, size_t count) = 0;
  virtual bool Close() = 0;
  virtual int SystemError() const = 0;
  // Whether Write may be called from another thread than the one that created the file (one
  // thread at a time), so that a writer can write behind.
  virtual bool WritesFromAnyThread() const { return false; }
};

// The file services the core needs; tests replace them to count or fail operations.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens for reading with the sequential-scan hint; raises FileError.
  virtual std::unique_ptr<InputFile> OpenInput(const std::string& path) = 0;
  // Creates a new file; never opens or truncates an existing one. Raises FileError,
  // with SystemError() EEXIST when something is already there.
  virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& path) = 0;
  // Whether anything (file, folder, device) exists under `path`.
  virtual bool PathExists(const std::string& path) = 0;
};

// The operating system's files.
FileSystem& DefaultFileSystem();

}  // namespace platform
