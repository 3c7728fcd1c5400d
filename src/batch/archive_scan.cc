#include "batch/archive_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "merge/default_output_path.h"
#include "recording/loaded_recording.h"
#include "recording/time_stamp.h"

namespace {

namespace fs = std::filesystem;

bool IsRecordingName(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string extension = name.substr(name.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".tsd";
}

struct FolderKey {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator<(const FolderKey& other) const {
    return std::tie(device, inode) < std::tie(other.device, other.inode);
  }
};

std::optional<FolderKey> KeyOf(const std::string& path) {
  struct stat status {};
  if (path.empty() || ::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FolderKey{status.st_dev, status.st_ino};
}

// Walks folders one at a time, in name order, so that the same tree always gives the same
// order; a folder that cannot be read is reported and the walk goes on.
class RecordingFinder {
 public:
  RecordingFinder(const std::string& excluded_folder, std::vector<LoadFailure>& unreadable)
      : excluded_(KeyOf(excluded_folder)), unreadable_(unreadable) {}

  void Add(const std::string& path) {
    std::error_code error;
    if (!fs::is_directory(path, error)) return Found(path);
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
    const std::optional<FolderKey> key = KeyOf(folder);
    if (key && excluded_ && !(*key < *excluded_) && !(*excluded_ < *key)) {
      NoteOutputFolder(folder);
      return {};
    }
    if (key && !searched_.insert(*key).second) return {};
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      entries.push_back(*it);
    }
    if (error) {
      unreadable_.push_back(
          {folder, folder + ": the folder cannot be searched: " + error.message()});
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path() < b.path(); });
    std::vector<std::string> subfolders;
    for (const fs::directory_entry& entry : entries) {
      std::error_code ignored;
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        subfolders.push_back(entry.path().string());
      } else if (IsRecordingName(entry.path().filename().string())) {
        Found(entry.path().string());
      }
    }
    return subfolders;
  }

  void Found(const std::string& path) {
    if (seen_.insert(path).second) files_.push_back(path);
  }

  // The output folder lies inside a searched tree: what it holds is not searched, but a
  // recording there must not vanish from the report without a word.
  void NoteOutputFolder(const std::string& folder) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      std::error_code ignored;
      if (!it->is_directory(ignored) && IsRecordingName(it->path().filename().string())) {
        in_output_folder_.push_back(it->path().string());
      }
    }
  }

  const std::optional<FolderKey> excluded_;
  std::vector<LoadFailure>& unreadable_;
  std::set<FolderKey> searched_;
  std::set<std::string> seen_;
  std::vector<std::string> files_;
  std::vector<std::string> in_output_folder_;
};

// The name every batch output has: "<earliest>_merged" and a recording's extension.
bool IsMergedName(const std::string& path) {
  const std::string stem = fs::path(path).stem().string();
  const std::string suffix = "_merged";
  return stem.size() > suffix.size() &&
         stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsLink(const std::string& path) {
  std::error_code error;
  return fs::is_symlink(path, error);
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
  RecordingFinder finder(excluded_folder, scan.unloadable);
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
    } else if (IsLink(scan.recordings[found->second].path) && !IsLink(file)) {
      // The file's own name, not a link's: its output goes beside the file itself.
      scan.recordings[found->second].path = file;
    }
  }
  return scan;
}
