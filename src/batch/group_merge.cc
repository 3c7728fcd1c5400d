#include "batch/group_merge.h"

#include <cerrno>
#include <cstring>
#include <map>

#include "batch/file_system_views.h"
#include "batch/group_assessment.h"
#include "batch/group_lock.h"
#include "check/failed_merge_output.h"
#include "merge/failed_run_report.h"
#include "merge/merge_engine.h"
#include "merge/merge_messages.h"
#include "merge/stop_request.h"
#include "platform/file_system.h"

namespace {

// Passes the merge's events to the batch's observer with the group's index, turning the
// position in the current input into bytes of the whole group.
class GroupMergeObserver final : public MergeObserver {
 public:
  GroupMergeObserver(size_t index, const BatchGroup& group, BatchObserver* observer,
                     std::mutex& lock)
      : index_(index), group_(group), observer_(observer), lock_(lock) {}

  void OnFileStarted(size_t index, const std::string& path) override {
    file_ = path;
    bytes_before_ = 0;
    for (size_t i = 0; i < index && i < group_.recordings.size(); ++i) {
      bytes_before_ += group_.recordings[i].identity.size;
    }
    file_bytes_ = index < group_.recordings.size() ? group_.recordings[index].identity.size : 0;
  }
  void OnLine(LineKind kind, const std::string& text) override {
    if (observer_ == nullptr) return;
    const std::lock_guard<std::mutex> hold(lock_);
    observer_->OnGroupLine(index_, file_, kind, text);
  }
  void OnPosition(int32_t percent) override {
    if (observer_ == nullptr) return;
    const uint64_t done = bytes_before_ + file_bytes_ * static_cast<uint64_t>(percent) / 100;
    const std::lock_guard<std::mutex> hold(lock_);
    observer_->OnGroupProgress(index_, done);
  }
  void OnSegmentClosed(const SegmentCounts&, const SegmentCounts& as_written) override {
    final_counts_ = as_written;
  }
  void OnInputDamaged(const std::string& path, const std::vector<std::string>& damage) override {
    damaged_.push_back(DamagedInputCheck(path, damage));
  }
  platform::Answer AskAboutNewerRelease(const NewerReleaseQuestion& question) override {
    if (observer_ == nullptr) return platform::Answer::kAbort;
    const std::lock_guard<std::mutex> hold(lock_);
    return observer_->AskAboutNewerRelease(index_, question);
  }

  const SegmentCounts& FinalCounts() const { return final_counts_; }
  // The inputs found damaged, as the plan's checks name them.
  const std::vector<PlanCheck>& Damaged() const { return damaged_; }

 private:
  const size_t index_;
  const BatchGroup& group_;
  BatchObserver* const observer_;
  std::mutex& lock_;
  std::string file_;
  uint64_t bytes_before_ = 0;
  uint64_t file_bytes_ = 0;
  SegmentCounts final_counts_;
  std::vector<PlanCheck> damaged_;
};

// The identities found by the scan, in the merge's order: the merge must find those files.
std::vector<platform::FileIdentity> ScannedIdentities(const BatchGroup& group,
                                                      const std::vector<std::string>& files) {
  std::map<std::string, platform::FileIdentity> by_path;
  for (const ScannedRecording& recording : group.recordings) {
    by_path[recording.path] = recording.identity;
  }
  std::vector<platform::FileIdentity> identities;
  for (const std::string& file : files) identities.push_back(by_path[file]);
  return identities;
}

// Where the file system offers no locks, a run goes on as before there were any: it still never
// replaces an output, but another run may merge the same group beside it. Where this run can
// create nothing, the merge fails and says why in its own words.
bool GoesOnWithoutLock(int system_error, const std::string& output,
                       platform::FileSystem& file_system) {
  return system_error == ENOLCK || system_error == EOPNOTSUPP || system_error == ENOSYS ||
         file_system.CanCreate(output) != 0;
}

// The output of a failed merge, still that (nothing replaced it since it was assessed), goes.
bool RemoveFailedOutput(BatchGroup& group, platform::FileSystem& file_system) {
  if (!FailedMergeOutputError(group.output, file_system)) {
    group.state = GroupState::kFailed;
    group.reason = group.output +
                   " changed since it was found: it no longer ends with the FATAL "
                   "ERROR line of a failed merge, and is kept";
    return false;
  }
  if (!file_system.RemoveFile(group.output)) {
    group.state = GroupState::kFailed;
    group.reason = "cannot delete " + group.output + ", the output of a failed merge";
    return false;
  }
  return true;
}

}  // namespace

void MergeGroup(BatchGroup& group, size_t index, const BatchRunOptions& run, std::mutex& lock) {
  platform::FileSystem& real =
      run.file_system != nullptr ? *run.file_system : platform::DefaultFileSystem();
  const std::string lock_path = GroupLockPath(group.output);
  // Held until the group's merge has ended, whichever way it ends.
  const platform::LockAttempt held = real.TryLock(lock_path);
  if (held.held_elsewhere) {
    group.state = GroupState::kBusy;
    group.reason = BusyReason(held.holder, lock_path);
    return;
  }
  if (!held.lock && !GoesOnWithoutLock(held.system_error, group.output, real)) {
    group.state = GroupState::kFailed;
    group.reason = "cannot lock " + lock_path + " against other runs (" +
                   std::strerror(held.system_error) + ")";
    return;
  }
  if (!group.replaces_failed_output && real.PathExists(group.output)) {
    // Another run merged it since it was assessed: what is there now decides.
    AssessLockedGroup(group, false, run, real);
    if (group.state != GroupState::kPlanned) return;
  }
  if (group.replaces_failed_output && !RemoveFailedOutput(group, real)) return;
  const StopRequest never_stopped;
  StopGuardedFileSystem file_system(real, run.stop != nullptr ? *run.stop : never_stopped);
  const MergeRequest request = RequestFor(group, run);
  MergeSetup setup = SetUpMerge(request, file_system);
  if (!setup.Ready()) {
    group.state = GroupState::kFailed;
    group.reason = setup.set.failures.empty() ? setup.error : setup.set.failures.front().error_text;
    return;
  }
  const std::vector<platform::FileIdentity> expected = ScannedIdentities(group, setup.files);
  GroupMergeObserver observer(index, group, run.observer, lock);
  MergeReport report;
  const bool merged = MergeRecordings(group.output, setup.files, setup.selection,
                                      MergeOptions{.file_system = &file_system,
                                                   .report = &report,
                                                   .observer = &observer,
                                                   .expected_inputs = &expected,
                                                   .stop = run.stop,
                                                   .strict = request.strict});
  group.checks.insert(group.checks.end(), observer.Damaged().begin(), observer.Damaged().end());
  if (merged) {
    group.state = GroupState::kMerged;
    if (const auto output = real.IdentityOf(group.output)) group.output_size = output->size;
    group.final_counts = observer.FinalCounts();
    group.dropped = report.dropped;
    return;
  }
  // Stopped: what it wrote is of no use, and is no one else's.
  const bool stopped = run.stop != nullptr && run.stop->Requested();
  const bool removed = stopped && !report.kept_at.empty() && real.RemoveFile(report.kept_at);
  group.state = GroupState::kFailed;
  // Stopped while the whole merged file waited for its name: the name was kept from it, and the
  // file is gone; the rename's refusal and the place it was kept at are no longer true.
  const bool was_whole = report.partial_output.empty() && !report.kept_at.empty();
  if (removed && was_whole) {
    group.reason = std::string(StopMessage(run.stop->Reason())) +
                   "; the merged file was removed before it took the name " + group.output;
    return;
  }
  group.reason = DescribeFailedRun(report, removed).OneLine();
}
