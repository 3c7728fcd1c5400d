#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "recording/channel_selection.h"

class MergeObserver;
class ProgressInterface;
class StopRequest;

// What a run tells beyond its result, for callers that want more than the bool.
struct MergeReport {
  std::string errorText;     // the fatal error of a failed run, as given to ReportError
  std::string errorSubject;  // the file it is about: an input, or the output before any input
  std::string errorMessage;  // the engine's message without the path; empty for file errors
  int systemError = 0;       // the operating system's reason (errno) when a file operation failed
  std::string keptAt;        // a failed run's output, when something else took the output's name

  // The error as a reader wants it: "<file>: <message>" naming the output where the engine's
  // own text names no file, or the platform's text, which names its file itself.
  std::string Description() const;
};

struct MergeOptions {
  platform::FileSystem* fileSystem = nullptr;  // null: the operating system's files
  // Null: not wanted. Filled in before the progress object hears of the error (ReportError), so
  // that it can show the error's parts.
  MergeReport* report = nullptr;
  MergeObserver* observer = nullptr;  // null: not wanted
  // The inputs as they were loaded, in list order: an input that is not that file any more
  // (another file, another size or modification time) fails the run. Null: not checked.
  const std::vector<platform::FileIdentity>* expectedInputs = nullptr;
  // Set while the run goes on, it ends the run as a failure at the next packet.
  const StopRequest* stop = nullptr;
  // Bytes of the input and output buffers; 0: the default. Small ones (at least the largest
  // packet) make tests and fuzzing reach the refills that large files need.
  size_t bufferCapacity = 0;
};

// Joins the recordings of `fileList`, in list order, into a new file at `outputPath`: the first
// file's header and its headers of the selected channels, then every file's packet stream with
// unselected channels and invalid structures dropped, segments re-linked, counts carried
// forward and clock ticks continued. Reports through `progress` (may be null). Never touches an
// existing output: the merged file is written beside it and takes its name only when complete
// and on disk. On failure the partial output ends with "\nFATAL ERROR: <text>\n".
// Looking up a name absent from `channelSelection` inserts it as not selected.
bool MergeRecordings(const char* outputPath, ProgressInterface* progress,
                     const std::vector<std::string>& fileList, ChannelSelection& channelSelection,
                     const MergeOptions& options = {});
