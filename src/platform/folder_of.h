#pragma once

#include <string>

namespace platform {

// The folder part of `path`: what comes before its last slash ("/" for a name in the root, "."
// for a bare name).
inline std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The name part of `path`: what comes after its last slash (all of a bare name).
inline std::string FileNameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// The folder part of `path` with its slash, ready to take a name ("" for a bare name).
inline std::string FolderPrefixOf(const std::string& path) {
  return path.substr(0, path.size() - FileNameOf(path).size());
}

}  // namespace platform
