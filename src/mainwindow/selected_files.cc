/*
 * Keeps the list of chosen files free of paths that name the same file, and anchors a relative
 * path to the current working folder.
 */
#include "mainwindow/selected_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/same_file.h"

void AddDistinctFile(std::vector<std::string>& files, const std::string& path,
                     platform::FileSystem& file_system) {
  // Checks the new path against every listed file, so identity is decided by platform::SameFile,
  // not by equal strings.
  const bool known = std::any_of(files.begin(), files.end(), [&](const std::string& file) {
    return platform::SameFile(file, path, file_system);
  });
  if (!known) files.push_back(path);
}

std::string AbsoluteFile(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  // Not normalised: ".." after a symbolic link is for the system to resolve.
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // If std::filesystem::absolute fails, the path is returned unchanged rather than empty.
  return error ? path : absolute.string();
}
