/*
 * Decides, without merging, what becomes of a planned group. AssessGroup first looks for another
 * run's lock, then AssessLockedGroup sets up the merge, reorders the recordings to the merge's
 * order and refuses overlaps or duplicates. An existing output is either recognised as a failed
 * merge's output or handed to CompareWithMerge, which streams a planned merge into an
 * OutputComparison. TakeFigures copies a full plan's figures onto the group, and every outcome is
 * set through Fail as a state with a reason.
 */
#include "batch/group_assessment.h"

#include <map>

#include "batch/file_system_views.h"
#include "batch/group_lock.h"
#include "batch/output_comparison.h"
#include "check/failed_merge_output.h"
#include "merge/stop_request.h"
#include "plan/left_out.h"
#include "plan/merge_plan.h"

namespace {

// Sets state and reason together; being void, it lets callers end with `return Fail(...)`.
void Fail(BatchGroup& group, GroupState state, std::string reason) {
  group.state = state;
  group.reason = std::move(reason);
}

std::string SetupProblem(const MergeSetup& setup) {
  // The first failure of the file set takes precedence over setup.error.
  if (!setup.set.failures.empty()) return setup.set.failures.front().error_text;
  return setup.error;
}

// The merge decides the order; the report follows it.
void TakeMergeOrder(BatchGroup& group, const MergeSetup& setup) {
  // Indexes the scanned recordings by path, then rebuilds the list in setup.files order; a file
  // with no scanned recording gets a default entry from operator[], and two recordings with one
  // path keep only the last.
  std::map<std::string, ScannedRecording> by_path;
  for (ScannedRecording& recording : group.recordings) by_path[recording.path] = recording;
  group.recordings.clear();
  for (const std::string& file : setup.files) group.recordings.push_back(by_path[file]);
}

// Overlapping pieces or one recording twice: which to keep is a person's decision. The checks
// name the files.
std::string Refusal(const MergePlan& plan) {
  // Both kinds together give one combined reason; an empty string means the group is not refused.
  if (plan.Has(check_kind::kOverlap) && plan.Has(check_kind::kDuplicate)) {
    return "recordings overlap, and a recording is there twice: a person decides";
  }
  if (plan.Has(check_kind::kOverlap)) return "recordings overlap: a person decides";
  if (plan.Has(check_kind::kDuplicate)) return "a recording is there twice: a person decides";
  return {};
}

void TakeFigures(BatchGroup& group, const MergePlan& plan) {
  group.checks = plan.checks;
  group.output_size = plan.output_size;
  group.final_counts = plan.final_counts;
  group.dropped = PlannedDrops(plan);
}

std::string Bytes(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// Streams the merge into a comparison with the output that is there.
void CompareWithMerge(BatchGroup& group, MergeSetup& setup, const MergeRequest& request,
                      const BatchRunOptions& run, platform::FileSystem& file_system) {
  // PlanMerge runs against without_output, a view built from file_system and group.output, while
  // the comparison opens group.output through file_system itself.
  WithoutFileSystemEntry without_output(file_system, group.output);
  OutputComparison comparison(group.output, file_system);
  // Each chunk the plan passes to the callback is compared as it comes, so the merged bytes are
  // never held in full.
  const MergePlan plan =
      PlanMerge(setup, request, without_output, run.stop,
                [&](const uint8_t* data, size_t count) { comparison.Compare(data, count); });
  TakeFigures(group, plan);
  // The stop is checked after the figures are taken, so a stopped group keeps them but is marked
  // not started rather than judged on a partial comparison.
  if (run.stop != nullptr && run.stop->Requested()) {
    return Fail(group, GroupState::kNotStarted, "the batch was stopped first");
  }
  const std::string exists = "output exists: " + group.output;
  // A read error outranks a failing plan and any difference, since the comparison then covers only
  // part of the file.
  if (!comparison.ReadError().empty()) {
    return Fail(group, GroupState::kRefused, exists + " cannot be read: " + comparison.ReadError());
  }
  if (!plan.would_succeed) {
    return Fail(group, GroupState::kRefused, exists + "; a merge would fail: " + plan.error);
  }
  // Example: a 1000-byte file that matches the first 1000 bytes of a 1200-byte merge gives 1000.
  const std::optional<uint64_t> difference = comparison.FirstDifference(plan.output_size);
  if (!difference) {
    group.state = GroupState::kAlreadyMerged;
    return;
  }
  // The existing output is left in place; the reason tells the user to move it before running
  // again.
  Fail(group, GroupState::kOutdated,
       group.output + " is not what a merge of its recordings writes now: they differ from byte " +
           std::to_string(*difference) + " on (it holds " + Bytes(comparison.FileSize()) +
           ", the merge " + Bytes(plan.output_size) +
           "); it is never replaced: move it away and run batch again to merge anew");
}

void AssessExistingOutput(BatchGroup& group, MergeSetup& setup, const MergeRequest& request,
                          bool plan_whole, const BatchRunOptions& run,
                          platform::FileSystem& file_system) {
  // Only an output recognised as a failed merge's takes this branch; any other existing output
  // goes to the comparison.
  if (const std::optional<std::string> error = FailedMergeOutputError(group.output, file_system)) {
    const std::string failed = group.output + " " + FailedMergeOutputText(*error);
    if (!run.retry_failed) {
      return Fail(group, GroupState::kFailedEarlier,
                  failed + " (--retry-failed deletes it and merges again)");
    }
    // With retry the group stays planned; MergeGroup reads replaces_failed_output to delete the
    // output before merging.
    group.replaces_failed_output = true;
    group.reason = failed + " (deleted before the merge)";
    if (!plan_whole) return;
    // The dry run plans as if the failed output were already gone.
    WithoutFileSystemEntry without_output(file_system, group.output);
    const MergePlan plan = PlanMerge(setup, request, without_output);
    TakeFigures(group, plan);
    if (!plan.would_succeed) {
      // This replaces the retry reason set above.
      Fail(group, GroupState::kFailed, "the merge would fail: " + plan.error);
    }
    return;
  }
  CompareWithMerge(group, setup, request, run, file_system);
}

}  // namespace

// Only these fields come from the group and the run; everything else keeps MergeRequest's
// defaults.
MergeRequest RequestFor(const BatchGroup& group, const BatchRunOptions& run) {
  MergeRequest request;
  request.files = group.Files();
  request.output = group.output;
  request.strict = run.strict;
  request.newer_release_answer = run.newer_release_answer;
  return request;
}

void AssessGroup(BatchGroup& group, bool plan_whole, const BatchRunOptions& run,
                 platform::FileSystem& file_system) {
  // Groups already decided are left untouched, so a second call changes nothing for them.
  if (group.state != GroupState::kPlanned) return;
  const std::string lock_path = GroupLockPath(group.output);
  if (const std::optional<std::string> holder = file_system.LockHolder(lock_path)) {
    return Fail(group, GroupState::kBusy, BusyReason(*holder, lock_path));
  }
  AssessLockedGroup(group, plan_whole, run, file_system);
}

void AssessLockedGroup(BatchGroup& group, bool plan_whole, const BatchRunOptions& run,
                       platform::FileSystem& file_system) {
  // Checked again because MergeGroup calls this directly on a group that may have been decided
  // meanwhile.
  if (group.state != GroupState::kPlanned) return;
  const MergeRequest request = RequestFor(group, run);
  MergeSetup setup = SetUpMerge(request, file_system);
  if (!setup.Ready()) return Fail(group, GroupState::kFailed, SetupProblem(setup));
  TakeMergeOrder(group, setup);
  // The description's checks and left-out channels are stored before any refusal, so a refused
  // group still reports them.
  const MergePlan described = DescribeMerge(setup, request, file_system);
  group.checks = described.checks;
  group.channels_left_out = ChannelsNotMerged(described);
  if (std::string refusal = Refusal(described); !refusal.empty()) {
    return Fail(group, GroupState::kRefused, std::move(refusal));
  }
  // An existing output is handled whatever plan_whole is: its comparison runs a full plan even
  // when plan_whole is false.
  if (file_system.PathExists(group.output)) {
    return AssessExistingOutput(group, setup, request, plan_whole, run, file_system);
  }
  // Without plan_whole, a group with no output stays planned on the description alone.
  if (!plan_whole) return;
  const MergePlan plan = PlanMerge(setup, request, file_system);
  TakeFigures(group, plan);
  if (!plan.would_succeed) Fail(group, GroupState::kFailed, "the merge would fail: " + plan.error);
}
