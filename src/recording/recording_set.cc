/*
 * Loads a list of recording files into a RecordingSet. Each path gets its own LoadedRecording.
 * Those that load are kept; each one that fails is listed with its path and error text, in the
 * order given. The kept ones are sorted by start time when asked, and a channel selection is then
 * built from them.
 */
#include "recording/recording_set.h"

#include <algorithm>

#include "platform/file_system.h"

std::vector<const LoadedRecording*> RecordingSet::Recordings() const {
  std::vector<const LoadedRecording*> result;
  // The pointers stay owned by the set and are valid only while it lives.
  for (const auto& recording : recordings) result.push_back(recording.get());
  return result;
}

std::vector<std::string> RecordingSet::FileList() const {
  std::vector<std::string> result;
  for (const auto& recording : recordings) result.push_back(recording->FilePath());
  return result;
}

std::vector<platform::FileIdentity> RecordingSet::Identities() const {
  std::vector<platform::FileIdentity> result;
  for (const auto& recording : recordings) result.push_back(recording->Identity());
  return result;
}

RecordingSet LoadRecordingSet(const std::vector<std::string>& paths, MergeOrder order,
                              platform::FileSystem& file_system) {
  RecordingSet set;
  for (const std::string& path : paths) {
    // A fresh reader per path, so one file's state or failure never carries into the next.
    auto recording = std::make_unique<LoadedRecording>(file_system);
    if (recording->Load(path)) {
      set.recordings.push_back(std::move(recording));
    } else {
      set.failures.push_back({path, recording->ErrorText()});
    }
  }
  if (order == MergeOrder::kByStartTime) {
    std::stable_sort(set.recordings.begin(), set.recordings.end(),
                     [](const auto& a, const auto& b) { return StartsBefore(*a, *b); });
  }
  // Built after sorting, so the selection sees the recordings in merge order.
  set.selection = BuildChannelSelection(set.Recordings());
  return set;
}

RecordingSet LoadRecordingSet(const std::vector<std::string>& paths, MergeOrder order) {
  return LoadRecordingSet(paths, order, platform::DefaultFileSystem());
}
