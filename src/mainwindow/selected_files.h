#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

// Adds `path` to `files` unless it names a file already there (platform::SameFile). Paths keep
// their case.
void AddDistinctFile(std::vector<std::string>& files, const std::string& path,
                     platform::FileSystem& file_system = platform::DefaultFileSystem());
