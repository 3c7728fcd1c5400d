#include "app/selected_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

void AddDistinctFile(std::vector<std::string>& files, const std::string& path) {
  const bool known = std::any_of(files.begin(), files.end(), [&](const std::string& file) {
    std::error_code unreadable;  // a name that cannot be examined is only equal to itself
    return file == path || std::filesystem::equivalent(file, path, unreadable);
  });
  if (!known) files.push_back(path);
}
