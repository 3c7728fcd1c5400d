#include "batch/batch.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "batch/group_assessment.h"
#include "batch/group_merge.h"
#include "batch/parallel_jobs.h"
#include "batch/session_grouping.h"
#include "merge/default_output_path.h"
#include "platform/file_system.h"
#include "platform/folder_of.h"

namespace {

std::string OutputOf(const Session& session, const std::string& output_folder) {
  const std::string beside = DefaultOutputPath(session.front().path);
  if (output_folder.empty()) return beside;
  return platform::PathInFolder(output_folder, platform::FileNameOf(beside));
}

BatchGroup GroupOf(Session session, const std::string& output_folder) {
  BatchGroup group;
  group.subject_id = session.front().subject_id;
  group.output = OutputOf(session, output_folder);
  group.recordings = std::move(session);
  if (group.recordings.size() == 1) {
    group.state = GroupState::kSingle;
    group.reason = "nothing to merge";
    group.output.clear();
  }
  return group;
}

// Two groups with one output name (recordings of one name in two folders, with -o): merging one
// would take the name that the other needs, and the next run could take either for the other.
void RefuseSharedOutputs(std::vector<BatchGroup>& groups) {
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

// The groups of `indices` from `started` on: a stop came before them.
void MarkNotStarted(std::vector<BatchGroup>& groups, const std::vector<size_t>& indices,
                    size_t started, BatchObserver* observer) {
  for (size_t i = started; i < indices.size(); ++i) {
    BatchGroup& group = groups[indices[i]];
    group.state = GroupState::kNotStarted;
    group.reason = "the batch was stopped first";
    if (observer != nullptr) observer->OnGroupFinished(indices[i], group);
  }
}

std::vector<size_t> PlannedGroups(const std::vector<BatchGroup>& groups) {
  std::vector<size_t> indices;
  for (size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].state == GroupState::kPlanned) indices.push_back(i);
  }
  return indices;
}

}  // namespace

Batch PrepareBatch(const std::vector<std::string>& paths, const BatchOptions& options,
                   const BatchRunOptions& run) {
  platform::FileSystem& file_system =
      run.file_system != nullptr ? *run.file_system : platform::DefaultFileSystem();
  ArchiveScan scan = ScanArchive(paths, options.output_folder, file_system);
  Batch batch;
  batch.unloadable = std::move(scan.unloadable);
  batch.earlier_outputs = std::move(scan.earlier_outputs);
  for (Session& session : GroupIntoSessions(std::move(scan.recordings), options.max_gap_seconds)) {
    batch.groups.push_back(GroupOf(std::move(session), options.output_folder));
  }
  RefuseSharedOutputs(batch.groups);
  const std::vector<size_t> planned = PlannedGroups(batch.groups);
  const size_t started = RunJobs(planned.size(), run.jobs, run.stop, [&](size_t i) {
    AssessGroup(batch.groups[planned[i]], options.dry_run, run, file_system);
  });
  MarkNotStarted(batch.groups, planned, started, nullptr);
  return batch;
}

void RunBatch(Batch& batch, const BatchRunOptions& run) {
  const std::vector<size_t> planned = PlannedGroups(batch.groups);
  std::mutex lock;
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

bool BatchSucceeded(const Batch& batch) {
  if (!batch.unloadable.empty()) return false;
  return std::all_of(batch.groups.begin(), batch.groups.end(), [](const BatchGroup& group) {
    return group.state == GroupState::kMerged || group.state == GroupState::kAlreadyMerged ||
           group.state == GroupState::kPlanned || group.state == GroupState::kSingle;
  });
}
