#pragma once

#include <string>
#include <vector>

// Adds `path` to `files` unless it names a file already there: the same text, or the same
// file on disk (device and inode) reached by another name. Paths keep their case.
void AddDistinctFile(std::vector<std::string>& files, const std::string& path);
