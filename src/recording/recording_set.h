#pragma once

#include <memory>
#include <string>
#include <vector>

#include "recording/channel_selection.h"
#include "recording/loaded_recording.h"

namespace platform {
class FileSystem;
}

struct LoadFailure {
  std::string path;
  std::string error_text;  // the reader's own error text
};

// The recordings chosen for a merge, loaded and put in merge order, with the channel
// selection derived from them. Shared by the window and the command-line tool.
struct RecordingSet {
  std::vector<std::unique_ptr<LoadedRecording>> recordings;  // merge order
  std::vector<LoadFailure> failures;                         // in the order given
  ChannelSelection selection;

  std::vector<const LoadedRecording*> Recordings() const;
  // Paths of the loaded recordings in merge order, exactly as given.
  std::vector<std::string> FileList() const;
  // What each of them was when it was loaded, in merge order.
  std::vector<platform::FileIdentity> Identities() const;
};

enum class MergeOrder { kByStartTime, kAsGiven };

// Loads every path; keeps those that load. By start time: stable, so equal start times keep
// the order given.
RecordingSet LoadRecordingSet(const std::vector<std::string>& paths, MergeOrder order,
                              platform::FileSystem& file_system);
RecordingSet LoadRecordingSet(const std::vector<std::string>& paths, MergeOrder order);
