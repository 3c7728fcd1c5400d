#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/tick_counter.h"
#include "recording/channel_selection.h"
#include "recording/drop_rules.h"

class MergeObserver;
class StopRequest;

// What a run tells beyond its result, for callers that want more than the bool.
struct MergeReport {
  std::string error_text;     // the fatal error of a failed run, as its error line gives it
  std::string error_subject;  // the file it is about: an input, or the output before any input
  std::string error_message;  // the engine's message without the path; empty for file errors
  int system_error = 0;       // the operating system's reason (errno) when a file operation failed
  std::string kept_at;        // a failed run's output, when something else took the output's name
  size_t damaged_inputs = 0;  // inputs read to their end in which the checker found damage
  DropCounts dropped{};       // every packet the run dropped, by reason (with a line or not)
  // A failed run's incomplete output, ending with the FATAL ERROR trailer: under the output's
  // name or at kept_at. Empty when the run created none, or what it left is whole.
  std::string partial_output;

  // The error as a reader wants it: "<file>: <message>" naming the output where the engine's
  // own text names no file, or the platform's text, which names its file itself.
  std::string Description() const;
};

struct MergeOptions {
  platform::FileSystem* file_system = nullptr;  // null: the operating system's files
  // Null: not wanted. Filled in before the observer hears of the error, so that it can show the
  // error's parts.
  MergeReport* report = nullptr;
  // Hears every line, position and event of the run, and answers its question. Null: the run is
  // silent, and an input of a newer recorder release ends it.
  MergeObserver* observer = nullptr;
  // The inputs as they were loaded, in list order: an input that is not that file any more
  // (another file, another size or modification time) fails the run. Null: not checked.
  const std::vector<platform::FileIdentity>* expected_inputs = nullptr;
  // Set while the run goes on, it ends the run as a failure at the next packet.
  const StopRequest* stop = nullptr;
  // Bytes of the input and output buffers; 0: the default. Small ones (at least the largest
  // packet) make tests and fuzzing reach the refills that large files need.
  size_t buffer_capacity = 0;
  // The millisecond clock that paces the positions; empty: the monotonic clock.
  platform::TickSource clock = nullptr;
  // A damaged input fails the run instead of only being warned about.
  bool strict = false;
};

// Joins the recordings of `file_list`, in list order, into a new file at `output_path`: the first
// file's header and its headers of the selected channels, then every file's packet stream with
// unselected channels and invalid structures dropped, segments re-linked, counts carried
// forward and clock ticks continued. Every input passes the checker as it is read: each kind of
// damage found is a warning "WARNING: <path>: damaged: <finding>" (with options.strict, a
// damaged input fails the run). Reports to `options.observer`. Never touches an
// existing output: the merged file is written beside it and takes its name only when complete
// and on disk. On failure the partial output ends with "\nFATAL ERROR: <text>\n".
// Looking up a name absent from `channel_selection` inserts it as not selected.
bool MergeRecordings(const std::string& output_path, const std::vector<std::string>& file_list,
                     ChannelSelection& channel_selection, const MergeOptions& options = {});
