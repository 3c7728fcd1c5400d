/*
 * Once a stop is requested, a rename fails as an interrupted call against the target name;
 * otherwise it is forwarded.
 */
#include "batch/file_system_views.h"

#include <cerrno>

#include "merge/stop_request.h"
#include "platform/file_error.h"

void StopGuardedFileSystem::RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (stop_.Requested()) {
    throw platform::FileError::FromErrno(EINTR, platform::FileError::Operation::kRename, to);
  }
  ForwardingFileSystem::RenameWithoutReplacing(from, to);
}
