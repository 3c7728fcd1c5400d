#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/archive_scan.h"
#include "batch/session_grouping.h"
#include "merge/merge_observer.h"
#include "plan/merge_plan.h"

// What becomes of a group, as the report names it.
enum class GroupState {
  kPlanned,        // to be merged (a dry run: the merge would succeed)
  kMerged,         // merged now: complete, verified and on disk
  kAlreadyMerged,  // its output is there, byte for byte what a merge would write now
  kOutdated,       // its output is there, but a merge now would write other bytes
  kFailedEarlier,  // its output is there: a failed merge's, ending with the FATAL ERROR line
  kBusy,           // another run is merging it
  kRefused,        // a person must decide: overlapping, duplicate or missing recordings, ...
  kFailed,         // the merge failed (a dry run: would fail), or the group no longer loads
  kSingle,         // one recording: nothing to merge
  kNotStarted,     // the batch was stopped first
};

// "planned", "merged", "already-merged", "outdated", "failed-earlier", "busy", "refused",
// "failed", "single", "not-started".
const char* GroupStateName(GroupState state);

// The recordings of one session and what becomes of them.
struct BatchGroup {
  std::string subject_id;
  std::vector<ScannedRecording> recordings;  // merge order
  std::string output;
  GroupState state = GroupState::kPlanned;
  std::string reason;  // why it is not merged, or how it failed; empty when nothing is wrong
  std::vector<PlanCheck> checks;  // the plan's checks, as `plan` gives them
  // The plan's figures, where the plan or the merge found them.
  std::optional<uint64_t> output_size;
  std::optional<SegmentCounts> final_counts;
  // Why the group does not go on from the subject's group before it; empty for the first.
  SessionBreak session_break = SessionBreak::kFirst;
  std::string session_break_text;
  // Staged files of merges into its output that never ended: nothing uses them.
  std::vector<std::string> partial_files;
  // Its output is a failed merge's, to be removed before the merge (--retry-failed).
  bool replaces_failed_output = false;
  // What the merge leaves out: the channels, with the plan's reasons; the packets it dropped (or,
  // planned, would drop), where the merge or the plan found them.
  std::vector<PlannedChannel> channels_left_out;
  std::optional<DropCounts> dropped;

  std::vector<std::string> Files() const;
  std::vector<platform::FileIdentity> Identities() const;
  uint64_t InputBytes() const;
  // The span of the session: the earliest start and the latest stop, in calendar seconds.
  int64_t StartSeconds() const;
  int64_t StopSeconds() const;
};

// How many of the group's inputs the merge found damaged (its `damaged-input` checks).
size_t DamagedInputs(const BatchGroup& group);

// The name a group goes by: its output, or its recording when it has none.
std::string GroupName(const BatchGroup& group);

// How long the session lasts, to the minute: "45m", "2h05"; "-" when its times are unknown.
std::string GroupLengthText(const BatchGroup& group);
