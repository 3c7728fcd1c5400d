#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Whether `a` and `b` name the same file: the same text, or the same file on disk (device and
// inode) reached by another name or link. A name that cannot be examined is only itself.
bool SameFile(const std::string& a, const std::string& b);

// The first path of `paths` that names a file named before it, if any.
std::optional<std::string> FindRepeatedFile(const std::vector<std::string>& paths);

}  // namespace platform
