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
#include "repair/repair.h"
#include "repair/repair_command_line.h"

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

// The name every batch output has: "..._merged", or "..._merged-N" where two would share one,
// and a recording's extension.
bool IsMergedName(const std::string& path) {
  std::string stem = fs::path(path).stem().string();
  const size_t dash = stem.find_last_of('-');
  if (dash != std::string::npos && dash + 1 < stem.size() &&
      stem.find_first_not_of("0123456789", dash + 1) == std::string::npos) {
    stem.resize(dash);
  }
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

// A file that did not load but whose header was read: its subject and start place it in a
// session. Where a repair would end it is the best guess of its stop.
std::optional<ScannedRecording> CutShort(const LoadedRecording& recording,
                                         platform::FileSystem& file_system) {
  const KorFileHeader* header = recording.Header();
  if (header == nullptr || TimeStampToSeconds(header->startTime()) < 0) return std::nullopt;
  ScannedRecording scanned;
  scanned.path = recording.FilePath();
  scanned.subject_id = header->subjectId();
  scanned.start_time = header->startTime();
  scanned.stop_time = header->startTime();
  scanned.load_error = recording.ErrorText();
  const RepairPlan repair = PlanRepair(scanned.path, file_system);
  scanned.identity = file_system.IdentityOf(scanned.path).value_or(repair.identity);
  if (repair.Repairable()) {
    scanned.repair_command =
        RepairCommandLine(scanned.path, FreeRepairedPath(scanned.path, file_system));
    if (repair.closed && TimeStampToSeconds(repair.closed->stop_time) >= 0) {
      scanned.stop_time = repair.closed->stop_time;
    }
  }
  scanned.start_seconds = TimeStampToSeconds(scanned.start_time);
  scanned.stop_seconds = TimeStampToSeconds(scanned.stop_time);
  return scanned;
}

std::string HeaderBytes(const KorFileHeader& header) {
  return std::string(reinterpret_cast<const char*>(header.data()), KorFileHeader::kSize);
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
  std::map<std::string, std::string> loaded_with_header;   // file header bytes: the recording
  std::vector<std::pair<std::string, ScannedRecording>> cut_short;  // with their file headers
  std::map<std::string, std::string> earlier_output_of;
  for (const std::string& file : files) earlier_output_of.emplace(DefaultOutputPath(file), file);
  for (const std::string& file : files) {
    if (const auto found = earlier_output_of.find(file); found != earlier_output_of.end()) {
      scan.earlier_outputs.push_back({file, "the merged output of " + found->second});
      continue;
    }
    LoadedRecording recording(file_system);
    if (!recording.Load(file)) {
      if (std::optional<ScannedRecording> cut = CutShort(recording, file_system)) {
        cut_short.push_back({HeaderBytes(*recording.Header()), std::move(*cut)});
      } else {
        scan.unloadable.push_back({file, recording.ErrorText()});
      }
      continue;
    }
    loaded_with_header.emplace(HeaderBytes(*recording.Header()), file);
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
  std::set<std::pair<uint64_t, uint64_t>> cut_found;
  for (auto& [header, cut] : cut_short) {
    if (const auto copy = loaded_with_header.find(header); copy != loaded_with_header.end()) {
      scan.repaired_originals.push_back(
          {cut.path, cut.load_error + "; " + copy->second +
                         " has its file header (a repaired copy) and is taken in its place"});
    } else if (cut.identity.inode == 0 ||
               cut_found.emplace(cut.identity.device, cut.identity.inode).second) {
      scan.recordings.push_back(std::move(cut));
    }
  }
  return scan;
}
