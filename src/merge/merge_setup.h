#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/abort_retry_ignore.h"
#include "platform/file_system.h"
#include "recording/channel_selection.h"
#include "recording/recording_set.h"

// A merge joins at least this many recordings: one count for the command line, the window and
// its start-up.
inline constexpr size_t kMinimumRecordings = 2;

// A merge as asked for on a command line: which files, in which order, which channels, where.
struct MergeRequest {
  std::vector<std::string> files;
  bool keep_order = false;                           // the first file given counts as the earliest
  std::optional<std::vector<std::string>> channels;  // instead of the derived selection
  bool raw = false;    // straight to the engine, as given, nothing loaded (needs channels)
  std::string output;  // empty: beside the earliest recording, "_merged" in its name
  bool allow_mixed_subjects = false;  // merge recordings of several subjects all the same
  bool strict = false;                // a damaged input fails the merge
  // The answer to the newer-release question when it was given in advance; a plan that has
  // none takes Ignore and says what each answer would do.
  std::optional<platform::Answer> newer_release_answer;
};

// What the engine gets for a request, decided once for the command-line tool and the plan: the
// files loaded and put in merge order (as given with `raw`), the channel selection, the output.
struct MergeSetup {
  RecordingSet set;                // what loaded; empty with `raw`
  std::vector<std::string> files;  // merge order
  ChannelSelection selection;
  std::vector<platform::FileIdentity> loaded;  // what the engine must find; empty with `raw`
  std::vector<uint64_t> sizes;                 // bytes of each file, in merge order
  std::string output;
  // Why the request cannot be merged as asked (a usage error); empty when it can. Files that
  // failed to load are in set.failures.
  std::string error;

  bool Ready() const { return error.empty() && set.failures.empty(); }
};

MergeSetup SetUpMerge(const MergeRequest& request,
                      platform::FileSystem& file_system = platform::DefaultFileSystem());

// The setup of recordings already loaded and ordered: what loaded is merged, the selection is the
// set's own, the output goes beside the earliest. (The window lists the files that failed.)
MergeSetup SetUpLoaded(RecordingSet set);
