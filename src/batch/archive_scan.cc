#include "batch/archive_scan.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "merge/default_output_path.h"
#include "platform/folder_of.h"
#include "recording/loaded_recording.h"
#include "recording/time_stamp.h"

namespace {

bool IsRecordingName(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string extension = name.substr(name.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".tsd";
}

struct FolderKey {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator<(const FolderKey& other) const {
    return std::tie(device, inode) < std::tie(other.device, other.inode);
  }
};

std::optional<FolderKey> KeyOf(const std::string& path, platform::FileSystem& file_system) {
  if (path.empty()) return std::nullopt;
  const std::optional<platform::FileIdentity> identity = file_system.IdentityOf(path);
  if (!identity) return std::nullopt;
  return FolderKey{identity->device, identity->inode};
}

// Walks folders one at a time, in name order, so that the same tree always gives the same
// order; a folder that cannot be read is reported and the walk goes on.
class RecordingFinder {
 public:
  RecordingFinder(const std::string& excluded_folder, std::vector<LoadFailure>& unreadable,
                  platform::FileSystem& file_system)
      : file_system_(file_system),
        excluded_(KeyOf(excluded_folder, file_system)),
        unreadable_(unreadable) {}

  void Add(const std::string& path) {
    if (!file_system_.IsFolder(path)) return Found(path);
    std::vector<std::string> folders = {path};
    while (!folders.empty()) {
      const std::string folder = std::move(folders.back());
      folders.pop_back();
      std::vector<std::string> subfolders = Search(folder);
      folders.insert(folders.end(), subfolders.rbegin(), subfolders.rend());
    }
  }

  std::vector<std::string> Files() { return std::move(files_); }
  std::vector<std::string> InOutputFolder() { return std::move(in_output_folder_); }

 private:
  // Adds the recordings of `folder`; returns its subfolders in name order.
  std::vector<std::string> Search(const std::string& folder) {
    const std::optional<FolderKey> key = KeyOf(folder, file_system_);
    if (key && excluded_ && !(*key < *excluded_) && !(*excluded_ < *key)) {
      NoteOutputFolder(folder);
      return {};
    }
    if (key && !searched_.insert(*key).second) return {};
    std::vector<std::string> names;
    if (const int error = file_system_.ListFolder(folder, names); error != 0) {
      unreadable_.push_back(
          {folder, folder + ": the folder cannot be searched: " + std::strerror(error)});
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> subfolders;
    for (const std::string& name : names) {
      const std::string path = platform::PathInFolder(folder, name);
      if (IsRealFolder(path)) {
        subfolders.push_back(path);
      } else if (IsRecordingName(name)) {
        Found(path);
      }
    }
    return subfolders;
  }

  // A folder, and not a link to one: a link could lead back up the tree.
  bool IsRealFolder(const std::string& path) {
    return file_system_.IsFolder(path) && !file_system_.IsLink(path);
  }

  void Found(const std::string& path) {
    if (seen_.insert(path).second) files_.push_back(path);
  }

  // The output folder lies inside a searched tree: what it holds is not searched, but a
  // recording there must not vanish from the report without a word.
  void NoteOutputFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (file_system_.ListFolder(folder, names) != 0) return;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string path = platform::PathInFolder(folder, name);
      if (IsRealFolder(path)) {
        NoteOutputFolder(path);
      } else if (!file_system_.IsFolder(path) && IsRecordingName(name)) {
        in_output_folder_.push_back(path);
      }
    }
  }

  platform::FileSystem& file_system_;
  const std::optional<FolderKey> excluded_;
  std::vector<LoadFailure>& unreadable_;
  std::set<FolderKey> searched_;
  std::set<std::string> seen_;
  std::vector<std::string> files_;
  std::vector<std::string> in_output_folder_;
};

// The name every batch output has: "<earliest>_merged" and a recording's extension.
bool IsMergedName(const std::string& path) {
  const std::string name = platform::FileNameOf(path);
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string suffix = "_merged";
  return stem.size() > suffix.size() &&
         stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0;
}

ScannedRecording Scanned(const LoadedRecording& recording) {
  ScannedRecording scanned;
  scanned.path = recording.FilePath();
  scanned.subject_id = recording.Header()->subjectId();
  scanned.start_time = recording.Header()->startTime();
  scanned.stop_time = recording.Summary()->stopTime();
  scanned.start_seconds = TimeStampToSeconds(scanned.start_time);
  scanned.stop_seconds = TimeStampToSeconds(scanned.stop_time);
  scanned.identity = recording.Identity();
  return scanned;
}

}  // namespace

ArchiveScan ScanArchive(const std::vector<std::string>& paths, const std::string& excluded_folder,
                        platform::FileSystem& file_system) {
  ArchiveScan scan;
  RecordingFinder finder(excluded_folder, scan.unloadable, file_system);
  for (const std::string& path : paths) finder.Add(path);
  const std::vector<std::string> files = finder.Files();
  for (const std::string& file : finder.InOutputFolder()) {
    if (IsMergedName(file)) {
      scan.earlier_outputs.push_back({file, "in the output folder, which is never searched"});
    } else {
      scan.unloadable.push_back(
          {file, file + ": in the output folder (-o), which is never searched: not merged"});
    }
  }

  std::map<std::pair<uint64_t, uint64_t>, size_t> loaded;  // device and inode: its index
  std::map<std::string, std::string> earlier_output_of;
  for (const std::string& file : files) earlier_output_of.emplace(DefaultOutputPath(file), file);
  for (const std::string& file : files) {
    if (const auto found = earlier_output_of.find(file); found != earlier_output_of.end()) {
      scan.earlier_outputs.push_back({file, "the merged output of " + found->second});
      continue;
    }
    LoadedRecording recording(file_system);
    if (!recording.Load(file)) {
      scan.unloadable.push_back({file, recording.ErrorText()});
      continue;
    }
    const platform::FileIdentity& identity = recording.Identity();
    const auto [found, added] =
        loaded.emplace(std::pair(identity.device, identity.inode), scan.recordings.size());
    if (added) {
      scan.recordings.push_back(Scanned(recording));
    } else if (file_system.IsLink(scan.recordings[found->second].path) &&
               !file_system.IsLink(file)) {
      // The file's own name, not a link's: its output goes beside the file itself.
      scan.recordings[found->second].path = file;
    }
  }
  return scan;
}
