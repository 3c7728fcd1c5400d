#pragma once

#include <string>

namespace platform {

// Where the name part of `path` starts: after its last slash; on Windows after its last slash or
// backslash, or after the colon of a drive ("C:rec1.tsd").
inline size_t FileNameStart(const std::string& path) {
#ifdef _WIN32
  size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos && path.size() >= 2 && path[1] == ':') return 2;
#else
  size_t separator = path.rfind('/');
#endif
  return separator == std::string::npos ? 0 : separator + 1;
}

// The folder part of `path`: what comes before its last slash ("/" for a name in the root, "."
// for a bare name; on Windows "C:\" for a name in a drive's root, "C:" for one named relative
// to a drive).
inline std::string FolderOf(const std::string& path) {
  const size_t start = FileNameStart(path);
  if (start == 0) return ".";
#ifdef _WIN32
  const bool drive = path.size() >= 2 && path[1] == ':';
  if (drive && start <= 3) return path.substr(0, start);
#endif
  return start == 1 ? path.substr(0, 1) : path.substr(0, start - 1);
}

// The name part of `path`: what comes after its last slash (all of a bare name).
inline std::string FileNameOf(const std::string& path) {
  return path.substr(FileNameStart(path));
}

// The folder part of `path` with its slash, ready to take a name ("" for a bare name).
inline std::string FolderPrefixOf(const std::string& path) {
  return path.substr(0, FileNameStart(path));
}

// `name` in `folder`, with a separator between them unless the folder ends with one: on Windows
// the kind the folder already uses ("C:/data" stays with slashes), else a backslash.
inline std::string PathInFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const size_t start = FileNameStart(folder);
  if (start == folder.size()) return folder + name;
#ifdef _WIN32
  const char separator = start > 0 && folder[start - 1] == '/' ? '/' : '\\';
#else
  const char separator = '/';
#endif
  return folder + separator + name;
}

}  // namespace platform
