#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/archive_scan.h"
#include "batch/batch_group.h"
#include "merge/merge_observer.h"
#include "platform/abort_retry_ignore.h"

class StopRequest;
namespace platform {
class FileSystem;
}

// Merging an archive: its recordings found and grouped into sessions (Prepare), then each group
// merged that can be (Run). Groups are independent: each is merged exactly as
// `kormerge-cli merge` of its files, with every guarantee of a single merge.

inline constexpr int64_t kDefaultMaxGapSeconds = 6 * 3600;

struct BatchOptions {
  int64_t max_gap_seconds = kDefaultMaxGapSeconds;
  // Empty: each output beside its group's earliest recording, named as `merge` names it. Else
  // every output in this folder, named by its subject and start (see OutputNameInFolder).
  std::string output_folder;
  bool dry_run = false;  // plan every group whole, as `plan` does; merge nothing
};

struct Batch {
  std::vector<BatchGroup> groups;  // by subject ID, then by time
  std::vector<LoadFailure> unloadable;
  std::vector<SkippedFile> earlier_outputs;
  std::vector<SkippedFile> repaired_originals;  // see ArchiveScan
};

// Hears how the groups go; called one call at a time, from whichever thread runs the group.
class BatchObserver {
 public:
  virtual void OnGroupStarted(size_t /*index*/, const BatchGroup& /*group*/) {}
  // A line of the group's merge; `file` is the input being read, empty before the first.
  virtual void OnGroupLine(size_t /*index*/, const std::string& /*file*/, LineKind /*kind*/,
                           const std::string& /*text*/) {}
  // How many bytes of the group's inputs lie behind its merge.
  virtual void OnGroupProgress(size_t /*index*/, uint64_t /*bytes_done*/) {}
  virtual platform::Answer AskAboutNewerRelease(size_t /*index*/,
                                                const NewerReleaseQuestion& /*question*/) {
    return platform::Answer::kAbort;
  }
  // The group's merge ended: merged, failed, or (stopped before its merge began) not started.
  virtual void OnGroupFinished(size_t /*index*/, const BatchGroup& /*group*/) {}

 protected:
  ~BatchObserver() = default;
};

struct BatchRunOptions {
  size_t jobs = 1;  // groups planned or merged at once
  BatchObserver* observer = nullptr;
  // Once asked, no further group starts, and the running merges end as failures; their unfinished
  // outputs are removed, so that nothing unfinished is under a group's name.
  const StopRequest* stop = nullptr;
  platform::FileSystem* file_system = nullptr;  // null: the operating system's files
  bool strict = false;                          // a damaged input fails its group's merge
  // The newer-release answer given in advance, for the plans (the merges ask their observer).
  std::optional<platform::Answer> newer_release_answer;
  // An output that a failed merge left (failed-earlier) is removed, and its group merged again.
  bool retry_failed = false;
};

// Finds the recordings of `paths` (see ScanArchive; the output folder is never searched), groups
// them into sessions (see GroupIntoSessions), names each group's output, and decides what becomes
// of each (see AssessGroup): a group of one recording is single; a group with a recording that
// did not load is refused (merged without it, the session would have a hole), and so are groups
// whose outputs would have one name. Each group's output is named with the staged files of
// merges into it that never ended. Groups not decided when a stop is asked are not started.
Batch PrepareBatch(const std::vector<std::string>& paths, const BatchOptions& options,
                   const BatchRunOptions& run);

// Merges every planned group, each under a lock beside its output that other runs respect (a
// group locked by another run is busy). Groups not started when a stop is asked are not started.
void RunBatch(Batch& batch, const BatchRunOptions& run);

// Whether the batch did all it could: every group merged, already merged (planned, in a dry
// run) or single, and every file loaded.
bool BatchSucceeded(const Batch& batch);

// The name of a group's output in the folder given with -o, where groups of many folders meet:
// "<subject>_<start as YYYY-MM-DD_HHMM>_merged.tsd", the subject's bytes that a file name cannot
// hold (or should not, on any system) made "_".
std::string OutputNameInFolder(const std::string& subject_id, const KorTimeStamp& start);
