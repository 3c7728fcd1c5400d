#include "mainwindow/selected_files.h"

#include <algorithm>

#include "platform/same_file.h"

void AddDistinctFile(std::vector<std::string>& files, const std::string& path,
                     platform::FileSystem& file_system) {
  const bool known = std::any_of(files.begin(), files.end(), [&](const std::string& file) {
    return platform::SameFile(file, path, file_system);
  });
  if (!known) files.push_back(path);
}
