#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace platform {

// The one rule for "the same file": `a` and `b` are the same file when they are the same text,
// lead to the same place (another spelling, a link, a dangling link to a file not made yet), or
// name the same file on disk (device and inode, a hard link included).
bool SameFile(const std::string& a, const std::string& b, FileSystem& file_system);

// The first path of `paths` that names a file named before it, if any.
std::optional<std::string> FindRepeatedFile(const std::vector<std::string>& paths,
                                            FileSystem& file_system);

}  // namespace platform
