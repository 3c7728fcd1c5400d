#include "platform/same_file.h"

#include <set>
#include <utility>

namespace platform {

namespace {

using DiskFile = std::pair<uint64_t, uint64_t>;  // device and inode

// The two things that make a name the name of a file: where it leads, and which file on disk is
// there (none when nothing is, or it cannot be examined).
struct Whereabouts {
  std::string place;
  std::optional<DiskFile> disk_file;
};

Whereabouts WhereaboutsOf(const std::string& path, FileSystem& file_system) {
  Whereabouts found{file_system.ResolvedPath(path), std::nullopt};
  if (const std::optional<FileIdentity> identity = file_system.IdentityOf(path)) {
    found.disk_file = DiskFile{identity->device, identity->inode};
  }
  return found;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b, FileSystem& file_system) {
  if (a == b) return true;
  const Whereabouts first = WhereaboutsOf(a, file_system);
  const Whereabouts second = WhereaboutsOf(b, file_system);
  return first.place == second.place || (first.disk_file && first.disk_file == second.disk_file);
}

std::optional<std::string> FindRepeatedFile(const std::vector<std::string>& paths,
                                            FileSystem& file_system) {
  std::set<std::string> places;
  std::set<DiskFile> disk_files;
  for (const std::string& path : paths) {
    const Whereabouts whereabouts = WhereaboutsOf(path, file_system);
    if (!places.insert(whereabouts.place).second) return path;
    if (whereabouts.disk_file && !disk_files.insert(*whereabouts.disk_file).second) return path;
  }
  return std::nullopt;
}

}  // namespace platform
