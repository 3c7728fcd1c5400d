#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

// Adds `path` to `files` unless it names a file already there (platform::SameFile). Paths keep
// their case.
void AddDistinctFile(std::vector<std::string>& files, const std::string& path,
                     platform::FileSystem& file_system = platform::DefaultFileSystem());

// `path` as the working folder names it now: a relative name would otherwise be read later
// beside the recordings (the rule of the output name), and name another file.
std::string AbsoluteFile(const std::string& path);
