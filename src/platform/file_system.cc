/*
 * Gives FileSystem its default behaviour and the process-wide file system, which is the platform's
 * own class, made once on first use and shared by every caller.
 */
#include "platform/file_system.h"

#include "platform/file_error.h"
#include "platform/native_path.h"
#ifdef _WIN32
#include "platform/windows_file_system.h"
#else
#include "platform/posix_file_system.h"
#endif

namespace platform {

std::string FileSystem::ResolvedPath(const std::string& path) {
  return Utf8Path(NativePath(path).lexically_normal());
}

std::unique_ptr<OutputFile> FileSystem::OpenForAppending(const std::string& path) {
  throw FileError::NotRegularFile(path);
}

LockAttempt FileSystem::TryLock(const std::string&) {
  // An empty FileLock, so a file system that does not override TryLock never refuses a lock.
  return LockAttempt::Taken(std::make_unique<FileLock>());
}

FileSystem& DefaultFileSystem() {
#ifdef _WIN32
  static WindowsFileSystem file_system;
#else
  static PosixFileSystem file_system;
#endif
  return file_system;
}

}  // namespace platform
