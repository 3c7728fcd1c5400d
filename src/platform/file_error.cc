/*
 * Turns an errno value and a path into a FileError whose text names the file. Five common errors,
 * with EACCES and EPERM sharing one, get a sentence of their own; any other gets one built from
 * the operation's verb and the system's description. NotRegularFile has no errno and carries 0.
 */
#include "platform/file_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

const char* Verb(FileError::Operation operation) {
  switch (operation) {
    case FileError::Operation::kOpen:
      return "opening";
    case FileError::Operation::kRead:
      return "reading";
    case FileError::Operation::kSeek:
      return "seeking in";
    case FileError::Operation::kWrite:
      return "writing";
    case FileError::Operation::kCreate:
      return "creating";
    case FileError::Operation::kRename:
      return "renaming";
    case FileError::Operation::kSync:
      return "syncing";
  }
  // Reached only for a value outside the enum's named operations.
  return "accessing";
}

}  // namespace

FileError::FileError(int system_error, std::string text)
    : system_error_(system_error), text_(std::move(text)) {}

FileError FileError::FromErrno(int system_error, Operation operation, const std::string& path) {
  // The system's reason for "" says nothing a person can act on.
  if (path.empty()) return FileError(system_error, "A file's name is empty.");
  std::string text;
  switch (system_error) {
    case ENOENT:
      text = path + " was not found.";
      break;
    case EACCES:
    case EPERM:
      text = "Access to " + path + " was denied.";
      break;
    case EISDIR:
      text = path + " is a folder, not a file.";
      break;
    case ENOTDIR:
      text = "A folder in the path " + path + " is not a folder.";
      break;
    case ENAMETOOLONG:
      text = "The name " + path + " is too long.";
      break;
    default:
      // EIO while reading /d/a.tsd gives "An error occurred while reading /d/a.tsd: " followed by
      // strerror's text and a period; those words depend on the platform.
      text = std::string("An error occurred while ") + Verb(operation) + " " + path + ": " +
             std::strerror(system_error) + ".";
      break;
  }
  return FileError(system_error, std::move(text));
}

FileError FileError::NotRegularFile(const std::string& path) {
  return FileError(0, path + " is not a regular file.");
}

}  // namespace platform
