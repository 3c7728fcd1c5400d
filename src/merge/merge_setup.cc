#include "merge/merge_setup.h"

#include <map>

#include "merge/default_output_path.h"
#include "merge/output_name.h"
#include "platform/file_error.h"
#include "platform/same_file.h"

namespace {

bool HasChannel(const LoadedRecording& recording, const std::string& name) {
  for (size_t i = 0; i < recording.ChannelCount(); ++i) {
    if (recording.Channel(i).name() == name) return true;
  }
  return false;
}

std::string ChannelNames(const LoadedRecording& recording) {
  std::string names;
  for (size_t i = 0; i < recording.ChannelCount(); ++i) {
    names += (names.empty() ? "" : ", ") + recording.Channel(i).name();
  }
  return names.empty() ? "(none)" : names;
}

// A merged file takes its channel headers from the first recording: a chosen channel it lacks
// would leave the header promising a channel that is not there. A name that two channels of one
// recording carry names no one channel.
// `first` is the recording whose channel headers the merged file keeps; `recordings`, those
// whose repeated names are known (with --raw only the first is read).
std::string ApplyChannels(const std::vector<std::string>& wanted, const LoadedRecording* first,
                          const std::vector<const LoadedRecording*>& recordings,
                          ChannelSelection& selection) {
  const std::map<std::string, std::string> repeated = RepeatedChannelNames(recordings);
  for (const std::string& name : wanted) {
    if (const auto reason = repeated.find(name); reason != repeated.end()) {
      return "channel '" + name + "' cannot be merged: " + reason->second;
    }
    if (first != nullptr && !HasChannel(*first, name)) {
      return "channel '" + name + "' is not in " + first->FilePath() +
             ", the first recording in merge order, whose channel headers the merged file "
             "keeps; its channels: " +
             ChannelNames(*first);
    }
  }
  for (auto& [channel, merged] : selection) merged = false;
  for (const std::string& name : wanted) selection[name] = true;
  return {};
}

std::string CheckRequest(const MergeRequest& request, platform::FileSystem& file_system) {
  if (request.files.size() < 2) return "at least two recordings are needed";
  if (const auto repeated = platform::FindRepeatedFile(request.files, file_system)) {
    return "file given twice: " + *repeated;
  }
  if (request.raw && !request.channels) return "--raw needs --channels";
  return {};
}

// The size of a file handed over unloaded (--raw), for the progress; 0 when it cannot be opened,
// which the merge then reports.
uint64_t SizeOf(const std::string& path, platform::FileSystem& file_system) {
  try {
    return file_system.OpenInput(path)->Length();
  } catch (const platform::FileError&) {
    return 0;
  }
}

}  // namespace

MergeSetup SetUpLoaded(RecordingSet set) {
  MergeSetup setup;
  setup.set = std::move(set);
  setup.files = setup.set.FileList();
  setup.selection = setup.set.selection;
  setup.loaded = setup.set.Identities();
  for (const auto& recording : setup.set.recordings) setup.sizes.push_back(recording->FileSize());
  if (!setup.files.empty()) setup.output = DefaultOutputPath(setup.files.front());
  return setup;
}

MergeSetup SetUpMerge(const MergeRequest& request, platform::FileSystem& file_system) {
  MergeSetup setup;
  setup.error = CheckRequest(request, file_system);
  if (!setup.error.empty()) return setup;
  if (request.raw) {
    setup.files = request.files;
    for (const std::string& file : setup.files) setup.sizes.push_back(SizeOf(file, file_system));
  } else {
    setup = SetUpLoaded(LoadRecordingSet(
        request.files, request.keep_order ? MergeOrder::kAsGiven : MergeOrder::kByStartTime,
        file_system));
    if (!setup.set.failures.empty()) return setup;
  }
  if (request.channels) {
    // With --raw nothing is loaded, but the first file's channel headers are still the ones the
    // merged file keeps: its headers are read to check the names against (when they load).
    LoadedRecording first_given(file_system);
    const LoadedRecording* first = nullptr;
    if (!request.raw) {
      first = setup.set.recordings.front().get();
    } else if (first_given.Load(setup.files.front())) {
      first = &first_given;
    }
    const std::vector<const LoadedRecording*> read =
        !request.raw       ? setup.set.Recordings()
        : first != nullptr ? std::vector<const LoadedRecording*>{first}
                           : std::vector<const LoadedRecording*>{};
    setup.error = ApplyChannels(*request.channels, first, read, setup.selection);
    if (!setup.error.empty()) return setup;
  }
  setup.output = request.output.empty() ? DefaultOutputPath(setup.files.front()) : request.output;
  // A name typed wrong is a usage error; what is on the disk, the merge reports as its failure,
  // in the same words, before it reads anything.
  const OutputVerdict verdict = CheckOutputName(setup.output, setup.files, file_system);
  if (verdict.IsAboutTheName()) setup.error = setup.output + ": " + OutputProblemText(verdict);
  return setup;
}
