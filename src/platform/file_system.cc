#include "platform/file_system.h"

#include <filesystem>

#include "platform/posix_file_system.h"

namespace platform {

std::string FileSystem::ResolvedPath(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

LockAttempt FileSystem::TryLock(const std::string&) {
  return LockAttempt::Taken(std::make_unique<FileLock>());
}

FileSystem& DefaultFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace platform
