/*
 * Prepares and runs a batch merge of an archive. PrepareBatch scans the paths and groups the
 * recordings into sessions. Each session with at least one loaded recording becomes a BatchGroup
 * with an output name, and the groups still planned are assessed in parallel jobs. RunBatch merges
 * every group that is still planned, sharing one mutex with MergeGroup so that observer calls come
 * one at a time. RunBatch acts only on groups whose state is planned, so PrepareBatch must decide
 * the states first, and both mark the planned groups that a stop left unstarted.
 */
#include "batch/batch.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>

#include "batch/group_assessment.h"
#include "batch/group_merge.h"
#include "batch/parallel_jobs.h"
#include "batch/session_grouping.h"
#include "merge/default_output_path.h"
#include "merge/staged_output.h"
#include "platform/file_system.h"
#include "platform/folder_of.h"
#include "recording/time_stamp.h"

namespace {

// The name comes from the session's first recording, which must exist. With no output folder it is
// the default merge name beside that file; otherwise it is a subject-and-start name inside the
// folder.
std::string OutputOf(const Session& session, const std::string& output_folder) {
  const ScannedRecording& earliest = session.recordings.front();
  if (output_folder.empty()) return DefaultOutputPath(earliest.path);
  return platform::PathInFolder(output_folder,
                                OutputNameInFolder(earliest.subject_id, earliest.start_time));
}

// The recordings of the session that did not load: merged without them, it would have a hole.
std::string MissingRecordings(const Session& session) {
  // Example: two failed recordings, the first with a repair command, give "2 recordings of this
  // session did not load, and a merge without them would leave a hole: errA (repair it, then run
  // batch again: cmd); errB (a repair cannot salvage it)".
  std::string reason;
  size_t missing = 0;
  for (const ScannedRecording& recording : session.recordings) {
    if (recording.Loaded()) continue;
    reason += (missing++ == 0 ? "" : "; ") + recording.load_error;
    reason += recording.repair_command.empty()
                  ? " (a repair cannot salvage it)"
                  : " (repair it, then run batch again: " + recording.repair_command + ")";
  }
  if (missing == 0) return {};
  return (missing == 1 ? "a recording of this session did not load, and a merge without it"
                       : std::to_string(missing) +
                             " recordings of this session did not load, and a merge without them") +
         " would leave a hole: " + reason;
}

// The session is taken by value so that its recordings and break text can be moved into the group.
// A group that stays in neither branch below keeps the default planned state.
BatchGroup GroupOf(Session session, const std::string& output_folder) {
  BatchGroup group;
  group.subject_id = session.recordings.front().subject_id;
  group.output = OutputOf(session, output_folder);
  group.session_break = session.why;
  group.session_break_text = std::move(session.why_text);
  // This must run before the recordings are moved out of the session at the next line, since it
  // reads them.
  const std::string missing = MissingRecordings(session);
  group.recordings = std::move(session.recordings);
  if (!missing.empty()) {
    group.state = GroupState::kRefused;
    group.reason = missing;
  } else if (group.recordings.size() == 1) {
    group.state = GroupState::kSingle;
    group.reason = "nothing to merge";
    // A single group loses its output name, so the numbering and partial-file search skip it, and
    // it is never counted against another group's name.
    group.output.clear();
  }
  return group;
}

// A session of recordings that all failed to load is no group: nothing of it can be merged.
bool NothingLoaded(const Session& session) {
  return std::none_of(session.recordings.begin(), session.recordings.end(),
                      [](const ScannedRecording& recording) { return recording.Loaded(); });
}

// Every recording of the session goes to the load failures, with a repair hint appended when a
// repair command exists.
void AddNotLoaded(const Session& session, std::vector<LoadFailure>& unloadable) {
  for (const ScannedRecording& recording : session.recordings) {
    unloadable.push_back(
        {recording.path,
         recording.load_error + (recording.repair_command.empty()
                                     ? ""
                                     : " (repair it: " + recording.repair_command + ")")});
  }
}

// In the output folder two sessions of one subject can start in the same minute: the later ones
// are numbered, "..._merged-2.tsd", in the order of the groups, which the same archive repeats.
void NumberSharedNames(std::vector<BatchGroup>& groups) {
  // Counts each name in group order: the first keeps it and later ones get the count before the
  // last dot. Example: a second "s_2024-01-05_0907_merged.tsd" becomes
  // "s_2024-01-05_0907_merged-2.tsd". It is only called for an output folder, whose names all end
  // in ".tsd", so a dot is always found.
  std::map<std::string, int> taken;
  for (BatchGroup& group : groups) {
    if (group.output.empty()) continue;
    const int times = ++taken[group.output];
    if (times == 1) continue;
    const size_t dot = group.output.rfind('.');
    group.output.insert(dot, "-" + std::to_string(times));
  }
}

// Two groups with one output name (recordings of one name, odd subjects): merging one would take
// the name that the other needs, and the next run could take either for the other.
void RefuseSharedOutputs(std::vector<BatchGroup>& groups) {
  // Only planned groups count toward a name, and every planned group whose name another planned
  // group shares is refused, the first one too.
  std::map<std::string, size_t> groups_named;
  for (const BatchGroup& group : groups) {
    if (group.state == GroupState::kPlanned) ++groups_named[group.output];
  }
  for (BatchGroup& group : groups) {
    if (group.state != GroupState::kPlanned || groups_named[group.output] < 2) continue;
    group.state = GroupState::kRefused;
    group.reason = "another group's output would have the same name: " + group.output;
  }
}

// The staged files of merges into a group's output that never ended (killed, or beaten to the
// name): nothing uses them while no run holds the group. Each folder is listed once.
void FindPartialFiles(std::vector<BatchGroup>& groups, platform::FileSystem& file_system) {
  // Each folder is listed once and cached, and the listing is sorted so that partial_files comes
  // out in a stable order. Busy groups are skipped, and so are groups without an output.
  std::map<std::string, std::vector<std::string>> entries_of;
  for (BatchGroup& group : groups) {
    if (group.output.empty() || group.state == GroupState::kBusy) continue;
    const std::string folder = platform::FolderOf(group.output);
    auto [entries, added] = entries_of.try_emplace(folder);
    if (added) {
      entries->second = file_system.FolderEntries(folder);
      std::sort(entries->second.begin(), entries->second.end());
    }
    const std::string name = platform::FileNameOf(group.output);
    for (const std::string& entry : entries->second) {
      if (IsStagedNameOf(name, entry)) {
        group.partial_files.push_back(platform::FolderPrefixOf(group.output) + entry);
      }
    }
  }
}

// The groups of `indices` from `started` on: a stop came before them.
void MarkNotStarted(std::vector<BatchGroup>& groups, const std::vector<size_t>& indices,
                    size_t started, BatchObserver* observer) {
  // The indices before `started` are the jobs that RunJobs reported as begun; the rest never ran
  // and are reported now.
  for (size_t i = started; i < indices.size(); ++i) {
    BatchGroup& group = groups[indices[i]];
    group.state = GroupState::kNotStarted;
    group.reason = "the batch was stopped first";
    if (observer != nullptr) observer->OnGroupFinished(indices[i], group);
  }
}

// The indices are taken fresh each time so that jobs address batch.groups by position and touch
// only their own group.
std::vector<size_t> PlannedGroups(const std::vector<BatchGroup>& groups) {
  std::vector<size_t> indices;
  for (size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].state == GroupState::kPlanned) indices.push_back(i);
  }
  return indices;
}

}  // namespace

// The output folder is given to the scan as the excluded folder, so earlier outputs in it are
// never taken as inputs.
Batch PrepareBatch(const std::vector<std::string>& paths, const BatchOptions& options,
                   const BatchRunOptions& run) {
  platform::FileSystem& file_system =
      run.file_system != nullptr ? *run.file_system : platform::DefaultFileSystem();
  ArchiveScan scan = ScanArchive(paths, options.output_folder, file_system);
  Batch batch;
  batch.unloadable = std::move(scan.unloadable);
  batch.earlier_outputs = std::move(scan.earlier_outputs);
  batch.repaired_originals = std::move(scan.repaired_originals);
  for (Session& session : GroupIntoSessions(std::move(scan.recordings), options.max_gap_seconds)) {
    if (NothingLoaded(session)) {
      AddNotLoaded(session, batch.unloadable);
      continue;
    }
    batch.groups.push_back(GroupOf(std::move(session), options.output_folder));
  }
  // Numbering comes before the refusal so that same-minute sessions in one folder get distinct
  // names instead of being refused.
  if (!options.output_folder.empty()) NumberSharedNames(batch.groups);
  RefuseSharedOutputs(batch.groups);
  const std::vector<size_t> planned = PlannedGroups(batch.groups);
  const size_t started = RunJobs(planned.size(), run.jobs, run.stop, [&](size_t i) {
    AssessGroup(batch.groups[planned[i]], options.dry_run, run, file_system);
  });
  // No observer is passed here, so stopped groups during preparation are marked but not reported.
  MarkNotStarted(batch.groups, planned, started, nullptr);
  // This runs last, so it sees the states that assessment left; busy groups are skipped there.
  FindPartialFiles(batch.groups, file_system);
  return batch;
}

void RunBatch(Batch& batch, const BatchRunOptions& run) {
  const std::vector<size_t> planned = PlannedGroups(batch.groups);
  std::mutex lock;
  // Each job reports start and finish under the lock that MergeGroup also receives, keeping
  // observer calls one at a time.
  const size_t started = RunJobs(planned.size(), run.jobs, run.stop, [&](size_t i) {
    BatchGroup& group = batch.groups[planned[i]];
    if (run.observer != nullptr) {
      const std::lock_guard<std::mutex> hold(lock);
      run.observer->OnGroupStarted(planned[i], group);
    }
    MergeGroup(group, planned[i], run, lock);
    if (run.observer != nullptr) {
      const std::lock_guard<std::mutex> hold(lock);
      run.observer->OnGroupFinished(planned[i], group);
    }
  });
  const std::lock_guard<std::mutex> hold(lock);
  MarkNotStarted(batch.groups, planned, started, run.observer);
}

// Any load failure fails the batch. Planned counts as success because a dry run leaves groups
// planned. Refused, failed, outdated, failed-earlier, busy and not-started groups all fail it.
bool BatchSucceeded(const Batch& batch) {
  if (!batch.unloadable.empty()) return false;
  return std::all_of(batch.groups.begin(), batch.groups.end(), [](const BatchGroup& group) {
    return group.state == GroupState::kMerged || group.state == GroupState::kAlreadyMerged ||
           group.state == GroupState::kPlanned || group.state == GroupState::kSingle;
  });
}

std::string OutputNameInFolder(const std::string& subject_id, const KorTimeStamp& start) {
  // Replacement is per byte, so bytes from 0x80 up (such as UTF-8 sequences) pass unchanged.
  // Control bytes, DEL and the listed characters become "_".
  std::string subject = subject_id.empty() ? "no-subject" : subject_id;
  constexpr std::string_view kNotInNames = "/\\:*?\"<>|";
  for (char& c : subject) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || kNotInNames.find(c) != std::string_view::npos) c = '_';
  }
  // The fields as FormatTimeStamp shows them, unchecked.
  const auto padded = [](int value, size_t width) {
    std::string text = std::to_string(value);
    return std::string(text.size() < width ? width - text.size() : 0, '0') + text;
  };
  // The year is stored from 1900 and the month from 0. Example: "a/b" with year 124, month 0, day
  // 5, hour 9, minute 7 gives "a_b_2024-01-05_0907_merged.tsd".
  return subject + "_" + padded(start.year + 1900, 4) + "-" + padded(start.month + 1, 2) + "-" +
         padded(start.day, 2) + "_" + padded(start.hour, 2) + padded(start.minute, 2) +
         "_merged.tsd";
}
