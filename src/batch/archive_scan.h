#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "recording/recording_set.h"
#include "recording/records.h"

// One recording found in an archive, as much as grouping and reporting need of it: its header
// and summary are read and the file closed again, so that thousands cost little memory.
struct ScannedRecording {
  std::string path;
  std::string subject_id;
  KorTimeStamp start_time{};
  KorTimeStamp stop_time{};
  int64_t start_seconds = -1;  // -1 when the time cannot be represented
  int64_t stop_seconds = -1;
  platform::FileIdentity identity;  // what a merge of it must still find (its size included)
  // Set when the file did not load though its header names its subject and start (a recording
  // cut short, say): why not, in the reader's words, and the command that would repair it (empty
  // when a repair cannot). Its stop is where a repair would end it, else its start.
  std::string load_error;
  std::string repair_command;

  bool Loaded() const { return load_error.empty(); }
};

// A file that was found but is no input: why not.
struct SkippedFile {
  std::string path;
  std::string reason;
};

struct ArchiveScan {
  // In the order found; those that did not load but tell their subject and start come last.
  std::vector<ScannedRecording> recordings;
  std::vector<LoadFailure> unloadable;       // files that did not load, folders not searched
  std::vector<SkippedFile> earlier_outputs;  // <name>_merged.tsd beside a <name>.tsd found
  // Files that did not load, whose file header a recording found has too: their repaired copies
  // (or whole originals), which are merged in their place.
  std::vector<SkippedFile> repaired_originals;
};

// Finds the recordings of `paths`: a path that is no folder is taken as a recording, whatever
// its name; folders are searched through, subfolders too, for names ending in ".tsd" in any
// case (a link to a folder is not followed, so that no loop can form). `excluded_folder` (may be
// empty) is never searched; when it lies in a searched tree, its "*_merged.tsd" files are listed
// as earlier outputs and its other recordings as not loaded, never left out unsaid. A file found
// twice, by another name or link, counts once. The default output name of a file found
// ("a_merged.tsd" beside "a.tsd") is an earlier merge's output, not an input. A file that does
// not load but whose header tells its subject and a start that can be represented belongs to a
// session all the same (a recording missing from a merge leaves a hole in it); it is read whole
// to see whether a repair can salvage it. Otherwise reads only headers and summaries.
ArchiveScan ScanArchive(const std::vector<std::string>& paths, const std::string& excluded_folder,
                        platform::FileSystem& file_system);
