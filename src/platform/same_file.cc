#include "platform/same_file.h"

#include <sys/stat.h>

#include <set>
#include <utility>

namespace platform {

namespace {

using DiskFile = std::pair<dev_t, ino_t>;

std::optional<DiskFile> DiskFileOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return DiskFile{status.st_dev, status.st_ino};
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const std::optional<DiskFile> first = DiskFileOf(a);
  return first && first == DiskFileOf(b);
}

std::optional<std::string> FindRepeatedFile(const std::vector<std::string>& paths) {
  std::set<std::string> texts;
  std::set<DiskFile> disk_files;
  for (const std::string& path : paths) {
    if (!texts.insert(path).second) return path;
    const std::optional<DiskFile> disk_file = DiskFileOf(path);
    if (disk_file && !disk_files.insert(*disk_file).second) return path;
  }
  return std::nullopt;
}

}  // namespace platform
