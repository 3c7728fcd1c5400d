#include "batch/group_assessment.h"

#include <map>

#include "batch/file_system_views.h"
#include "check/recording_checker.h"
#include "plan/left_out.h"
#include "plan/merge_plan.h"

namespace {

void Fail(BatchGroup& group, GroupState state, std::string reason) {
  group.state = state;
  group.reason = std::move(reason);
}

std::string SetupProblem(const MergeSetup& setup) {
  if (!setup.set.failures.empty()) return setup.set.failures.front().error_text;
  return setup.error;
}

// The merge decides the order; the report follows it.
void TakeMergeOrder(BatchGroup& group, const MergeSetup& setup) {
  std::map<std::string, ScannedRecording> by_path;
  for (ScannedRecording& recording : group.recordings) by_path[recording.path] = recording;
  group.recordings.clear();
  for (const std::string& file : setup.files) group.recordings.push_back(by_path[file]);
}

// Overlapping pieces or one recording twice: which to keep is a person's decision. The checks
// name the files.
std::string Refusal(const MergePlan& plan) {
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

void AssessExistingOutput(BatchGroup& group, MergeSetup& setup, const MergeRequest& request,
                          platform::FileSystem& file_system) {
  WithoutFileSystemEntry without_output(file_system, group.output);
  const MergePlan plan = PlanMerge(setup, request, without_output);
  TakeFigures(group, plan);
  const CheckReport existing = CheckRecordingFile(group.output, file_system);
  const std::string exists = "output exists: " + group.output;
  if (!existing.readable) {
    return Fail(group, GroupState::kRefused, exists + " cannot be read: " + existing.read_error);
  }
  if (existing.damaged) {
    return Fail(group, GroupState::kRefused,
                exists + " is damaged: " + existing.first_damage->message);
  }
  if (!plan.would_succeed) {
    return Fail(group, GroupState::kRefused, exists + "; a merge would fail: " + plan.error);
  }
  if (existing.file_size != plan.output_size) {
    return Fail(group, GroupState::kRefused,
                exists + " holds " + std::to_string(existing.file_size) +
                    " bytes, a merge would write " + std::to_string(plan.output_size));
  }
  group.state = GroupState::kAlreadyMerged;
}

}  // namespace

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
  if (group.state != GroupState::kPlanned) return;
  const MergeRequest request = RequestFor(group, run);
  MergeSetup setup = SetUpMerge(request, file_system);
  if (!setup.Ready()) return Fail(group, GroupState::kFailed, SetupProblem(setup));
  TakeMergeOrder(group, setup);
  const MergePlan described = DescribeMerge(setup, request, file_system);
  group.checks = described.checks;
  group.channels_left_out = ChannelsNotMerged(described);
  if (std::string refusal = Refusal(described); !refusal.empty()) {
    return Fail(group, GroupState::kRefused, std::move(refusal));
  }
  if (file_system.PathExists(group.output)) {
    return AssessExistingOutput(group, setup, request, file_system);
  }
  if (!plan_whole) return;
  const MergePlan plan = PlanMerge(setup, request, file_system);
  TakeFigures(group, plan);
  if (!plan.would_succeed) Fail(group, GroupState::kFailed, "the merge would fail: " + plan.error);
}
