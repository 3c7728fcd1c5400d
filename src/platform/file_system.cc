#include "platform/file_system.h"

#include "platform/posix_file_system.h"

namespace platform {

FileSystem& DefaultFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace platform
