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

}  // namespace platform
