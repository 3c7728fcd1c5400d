/*
 * Finds the recordings under the given paths, loads each file once and sorts the results into
 * recordings to merge, earlier merged outputs, files that cannot be loaded, and originals replaced
 * by repaired copies. RecordingFinder walks the folders depth first in name order, skips folders
 * already searched by device and inode, and only notes what the excluded output folder holds.
 * ScanArchive then sets aside files that are another file's default output, keeps cut-short files
 * whose header gives a start, and turns two names of one file into one recording.
 */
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
#include "repair/repair.h"
#include "repair/repair_command_line.h"

namespace {

bool IsRecordingName(const std::string& name) {
  // A name of four characters or fewer, such as ".tsd" alone, is not a recording.
  if (name.size() <= 4) return false;
  std::string extension = name.substr(name.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".tsd";
}

struct FolderKey {
  uint64_t device = 0;
  uint64_t inode = 0;
  // Orders by device and then inode so that std::set can hold keys; two keys are equal when
  // neither is less than the other.
  bool operator<(const FolderKey& other) const {
    return std::tie(device, inode) < std::tie(other.device, other.inode);
  }
};

std::optional<FolderKey> KeyOf(const std::string& path, platform::FileSystem& file_system) {
  // An empty folder gives no key, so with an empty excluded folder nothing is excluded.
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
    // A path that is not a folder is taken as a recording whatever its extension; only names met
    // inside folders must end in .tsd.
    if (!file_system_.IsFolder(path)) return Found(path);
    std::vector<std::string> folders = {path};
    while (!folders.empty()) {
      const std::string folder = std::move(folders.back());
      folders.pop_back();
      std::vector<std::string> subfolders = Search(folder);
      // Pushing subfolders in reverse makes the first one by name the next to be popped. For
      // subfolders a and b, a and everything below it are searched before b.
      folders.insert(folders.end(), subfolders.rbegin(), subfolders.rend());
    }
  }

  std::vector<std::string> Files() { return std::move(files_); }
  std::vector<std::string> InOutputFolder() { return std::move(in_output_folder_); }

 private:
  // Adds the recordings of `folder`; returns its subfolders in name order.
  std::vector<std::string> Search(const std::string& folder) {
    const std::optional<FolderKey> key = KeyOf(folder, file_system_);
    // The output folder itself is only noted through NoteOutputFolder and is never searched.
    if (key && excluded_ && !(*key < *excluded_) && !(*excluded_ < *key)) {
      NoteOutputFolder(folder);
      return {};
    }
    // A folder reached a second time through another path is searched once; a folder with no key
    // is searched each time it is reached.
    if (key && !searched_.insert(*key).second) return {};
    std::vector<std::string> names;
    // The error is reported and the walk goes on with whatever names came back.
    if (const int error = file_system_.ListFolder(folder, names); error != 0) {
      unreadable_.push_back(
          {folder, folder + ": the folder cannot be searched: " + std::strerror(error)});
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> subfolders;
    for (const std::string& name : names) {
      const std::string path = platform::PathInFolder(folder, name);
      // A link to a folder is not followed; like a file, it is found only when its name ends in
      // .tsd.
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
    // seen_ drops a path string met twice, for example a file that is given alone and also lies in
    // a given folder.
    if (seen_.insert(path).second) files_.push_back(path);
  }

  // The output folder lies inside a searched tree: what it holds is not searched, but a
  // recording there must not vanish from the report without a word.
  void NoteOutputFolder(const std::string& folder) {
    std::vector<std::string> names;
    // An output folder that cannot be listed is passed over without a report.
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

// The name every batch output has: "..._merged", or "..._merged-N" where two would share one,
// and a recording's extension.
bool IsMergedName(const std::string& path) {
  const std::string name = platform::FileNameOf(path);
  const size_t dot = name.rfind('.');
  // With no dot, or a dot only at the start, the whole name is the stem. Example:
  // "run_merged-2.tsd" gives the stem "run_merged-2", and cutting "-2" leaves "run_merged".
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const size_t dash = stem.find_last_of('-');
  if (dash != std::string::npos && dash + 1 < stem.size() &&
      stem.find_first_not_of("0123456789", dash + 1) == std::string::npos) {
    stem.resize(dash);
  }
  const std::string suffix = "_merged";
  // The stem must be longer than the suffix, so a name like "_merged.tsd" does not count.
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

// A file that did not load but whose header was read: its subject and start place it in a
// session. Where a repair would end it is the best guess of its stop.
std::optional<ScannedRecording> CutShort(const LoadedRecording& recording,
                                         platform::FileSystem& file_system) {
  const KorFileHeader* header = recording.Header();
  // Without a header, or with a start that TimeStampToSeconds gives as negative, the file is not
  // placed in a session, and ScanArchive reports it as unloadable.
  if (header == nullptr || TimeStampToSeconds(header->startTime()) < 0) return std::nullopt;
  ScannedRecording scanned;
  scanned.path = recording.FilePath();
  scanned.subject_id = header->subjectId();
  scanned.start_time = header->startTime();
  // The stop begins equal to the start, so a file that cannot be repaired spans no time.
  scanned.stop_time = header->startTime();
  scanned.load_error = recording.ErrorText();
  const RepairPlan repair = PlanRepair(scanned.path, file_system);
  // The identity from the file system when it can be read, else the one held in the repair plan.
  scanned.identity = file_system.IdentityOf(scanned.path).value_or(repair.identity);
  if (repair.Repairable()) {
    scanned.repair_command =
        RepairCommandLine(scanned.path, FreeRepairedPath(scanned.path, file_system));
    // The repair's stop time replaces the start only when it converts to a non-negative number of
    // seconds.
    if (repair.closed && TimeStampToSeconds(repair.closed->stop_time) >= 0) {
      scanned.stop_time = repair.closed->stop_time;
    }
  }
  scanned.start_seconds = TimeStampToSeconds(scanned.start_time);
  scanned.stop_seconds = TimeStampToSeconds(scanned.stop_time);
  return scanned;
}

std::string HeaderBytes(const KorFileHeader& header) {
  // The header's raw bytes become a string key, so a cut-short file can be matched to a loaded
  // file whose header bytes are exactly the same.
  return std::string(reinterpret_cast<const char*>(header.data()), KorFileHeader::kSize);
}

}  // namespace

ArchiveScan ScanArchive(const std::vector<std::string>& paths, const std::string& excluded_folder,
                        platform::FileSystem& file_system) {
  ArchiveScan scan;
  RecordingFinder finder(excluded_folder, scan.unloadable, file_system);
  // All the paths are walked before any file is loaded, so the list of files and the output-folder
  // notes are complete first.
  for (const std::string& path : paths) finder.Add(path);
  const std::vector<std::string> files = finder.Files();
  for (const std::string& file : finder.InOutputFolder()) {
    // Files in the output folder are never loaded: a name that looks merged is an earlier output,
    // and any other name is reported as not merged.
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
  // Maps each found file's default output path to that file, so a found file that is another
  // file's output is treated as an earlier merge and not loaded; where two files share an output
  // path, emplace keeps the first.
  for (const std::string& file : files) earlier_output_of.emplace(DefaultOutputPath(file), file);
  for (const std::string& file : files) {
    if (const auto found = earlier_output_of.find(file); found != earlier_output_of.end()) {
      scan.earlier_outputs.push_back({file, "the merged output of " + found->second});
      continue;
    }
    LoadedRecording recording(file_system);
    // A failed load becomes either a cut-short file, kept together with its header bytes, or an
    // unloadable file with the load's error text.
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
    // loaded maps a device and inode to the file's index in scan.recordings, so a second name for
    // the same file adds no recording.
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
  // Cut-short files are placed only after every load, so a repaired copy found later in the walk
  // can still take the original's place.
  std::set<std::pair<uint64_t, uint64_t>> cut_found;
  for (auto& [header, cut] : cut_short) {
    // A loaded file with the same header bytes stands in for the cut-short one, and the cut-short
    // file is reported instead of merged.
    if (const auto copy = loaded_with_header.find(header); copy != loaded_with_header.end()) {
      scan.repaired_originals.push_back(
          {cut.path, cut.load_error + "; " + copy->second +
                         " has its file header (a repaired copy) and is taken in its place"});
    } else if (cut.identity.inode == 0 ||
               cut_found.emplace(cut.identity.device, cut.identity.inode).second) {
      // An inode of 0 is never deduplicated; otherwise a second name for the same cut-short file
      // is dropped.
      scan.recordings.push_back(std::move(cut));
    }
  }
  return scan;
}
