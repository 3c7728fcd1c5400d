#pragma once

#include <filesystem>
#include <string>

namespace platform {

// A UTF-8 name as std::filesystem and the file streams take it, and back. A std::string given
// to them directly is read in the ANSI code page on Windows, where "prüfung_1.tsd" names another
// file or none; on POSIX the bytes pass unchanged (a name need not be UTF-8 there).
inline std::filesystem::path NativePath(const std::string& utf8) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(utf8);
#endif
}

inline std::string Utf8Path(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
#else
  return path.string();
#endif
}

}  // namespace platform
