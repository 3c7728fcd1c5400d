/*
 * Derives a plan's checks from the recordings in merge order and from the plan's files and
 * channels, which must match them index for index. CheckRecordings runs six passes in a fixed
 * order, each appending to one list, so the checks come out grouped by pass. Every pass but
 * MixedSubjects skips files that did not load, either by a null recording or by
 * PlannedFile::loaded being false; MixedSubjects leaves that to GroupBySubject. The time checks
 * work on the plan's seconds, not on the recordings.
 */
#include "plan/plan_checks.h"

#include <map>
#include <set>

#include "merge/merge_messages.h"
#include "merge/segment_chain.h"
#include "platform/local_time.h"
#include "platform/number_text.h"
#include "recording/loaded_recording.h"
#include "recording/subject_groups.h"
#include "recording/time_stamp.h"

namespace {

std::string Seconds(int64_t seconds) {
  return std::to_string(seconds) + " s";
}

void MixedSubjects(const std::vector<const LoadedRecording*>& recordings,
                   std::vector<PlanCheck>& checks) {
  const SubjectGroups groups = GroupBySubject(recordings);
  // One subject, or none, gives no check.
  if (groups.size() < 2) return;
  PlanCheck check{check_kind::kMixedSubjects,
                  {},
                  "recordings of " + std::to_string(groups.size()) + " subjects:"};
  for (const auto& [subject, members] : groups) {
    // The first group opens with a quote and later ones with a comma, told apart by whether any
    // file was added yet: subject A with files x and y, then B with z, give `recordings of 2
    // subjects: "A" (x, y), "B" (z)`.
    check.message += std::string(check.files.empty() ? " \"" : ", \"") + subject + "\" (";
    for (size_t i = 0; i < members.size(); ++i) {
      check.message += (i ? ", " : "") + members[i]->FilePath();
      check.files.push_back(members[i]->FilePath());
    }
    check.message += ")";
  }
  checks.push_back(std::move(check));
}

// "UTC+02:00".
std::string UtcOffsetText(int64_t seconds) {
  // Works on the absolute value in whole minutes and puts the sign in front: -5400 gives 90
  // minutes and "UTC-01:30"; a part of a minute is dropped.
  const int64_t minutes = (seconds < 0 ? -seconds : seconds) / 60;
  return std::string("UTC") + (seconds < 0 ? '-' : '+') + platform::DecimalText(minutes / 60, 2) +
         ":" + platform::DecimalText(minutes % 60, 2);
}

// Local times around a daylight-saving change give another gap, and so other tick shifts, in
// another zone.
PlanCheck ClockChange(const MergePlan& plan, const PlannedFile& before, const PlannedFile& file) {
  // The offsets are taken at the earlier file's stop and the later file's start, the same two
  // instants Neighbours compares before calling this.
  const std::string zone = plan.time_zone;
  return {check_kind::kClockChange,
          {before.path, file.path},
          "the clocks of " + zone + " change between " + before.path + " (" +
              UtcOffsetText(platform::UtcOffsetAt(before.stop_seconds)) + ") and " + file.path +
              " (" + UtcOffsetText(platform::UtcOffsetAt(file.start_seconds)) +
              "): the gap between them, and so the merge, depends on the time zone their local "
              "times are taken in; " +
              platform::TimeZoneChoice()};
}

// Neighbours in merge order: overlaps, long gaps, and starts out of order with --keep-order.
void Neighbours(const MergePlan& plan, bool keep_order, std::vector<PlanCheck>& checks) {
  for (size_t i = 1; i < plan.files.size(); ++i) {
    const PlannedFile& before = plan.files[i - 1];
    const PlannedFile& file = plan.files[i];
    if (!before.loaded || !file.loaded) continue;
    // A file stopping at 5000 followed by one starting at 4940 gives -60 and an overlap check
    // saying "60 s before"; a gap above SegmentChain::kLongestGapSeconds gives a long-gap check; a
    // gap from 0 up to that limit gives neither.
    const int64_t gap = file.start_seconds - before.stop_seconds;
    if (gap < 0) {
      checks.push_back({check_kind::kOverlap,
                        {before.path, file.path},
                        file.path + " starts " + Seconds(-gap) + " before " + before.path +
                            " stops: the recordings overlap"});
    } else if (gap > SegmentChain::kLongestGapSeconds) {
      checks.push_back(
          {check_kind::kLongGap,
           {before.path, file.path},
           file.path + " starts " + Seconds(gap) + " after " + before.path +
               " stops, more than two days: its clock ticks follow on without the gap"});
    }
    // Checked for every loaded pair whatever the gap, so one pair can give both an overlap check
    // and a clock-change check.
    if (platform::UtcOffsetAt(before.stop_seconds) != platform::UtcOffsetAt(file.start_seconds)) {
      checks.push_back(ClockChange(plan, before, file));
    }
    // Compares the two starts, not a stop with a start, and only with --keep-order.
    if (keep_order && file.start_seconds < before.start_seconds) {
      checks.push_back({check_kind::kNotInTimeOrder,
                        {before.path, file.path},
                        file.path + " starts before " + before.path +
                            ", which comes before it with --keep-order"});
    }
  }
}

void SameStarts(const MergePlan& plan, std::vector<PlanCheck>& checks) {
  // Loaded files are grouped by exact start second, so each group of two or more gives one check,
  // in order of start: x, y and z at one second give "x and y and z start at the same time".
  std::map<int64_t, std::vector<std::string>> files_at;
  for (const PlannedFile& file : plan.files) {
    if (file.loaded) files_at[file.start_seconds].push_back(file.path);
  }
  for (const auto& [start, files] : files_at) {
    if (files.size() < 2) continue;
    std::string message;
    for (size_t i = 0; i < files.size(); ++i) message += (i ? " and " : "") + files[i];
    checks.push_back({check_kind::kSameStart, files, message + " start at the same time"});
  }
}

bool SameRecording(const LoadedRecording& a, const LoadedRecording& b) {
  // Equal file sizes, header bytes and summary bytes count as the same recording; paths are not
  // compared.
  return a.FileSize() == b.FileSize() && a.Header()->bytes == b.Header()->bytes &&
         a.Summary()->bytes == b.Summary()->bytes;
}

void Duplicates(const std::vector<const LoadedRecording*>& recordings, const MergePlan& plan,
                std::vector<PlanCheck>& checks) {
  // Every pair is compared with i before j, so three copies give three checks (first with second,
  // first with third, second with third), each naming the later file as the copy.
  for (size_t i = 0; i < recordings.size(); ++i) {
    for (size_t j = i + 1; j < recordings.size(); ++j) {
      if (recordings[i] == nullptr || recordings[j] == nullptr) continue;
      if (!SameRecording(*recordings[i], *recordings[j])) continue;
      // Indices into recordings index plan.files as well, which holds because both follow the same
      // merge order.
      checks.push_back({check_kind::kDuplicate,
                        {plan.files[i].path, plan.files[j].path},
                        plan.files[j].path + " is the same recording as " + plan.files[i].path +
                            " (same header, size and summary)"});
    }
  }
}

void DroppedEntirely(const std::vector<const LoadedRecording*>& recordings, const MergePlan& plan,
                     std::vector<PlanCheck>& checks) {
  // The merged channel names of the whole plan; a file is flagged when none of its own channel
  // names is among them.
  std::set<std::string> merged;
  for (const PlannedChannel& channel : plan.channels) {
    if (channel.merged) merged.insert(channel.name);
  }
  for (size_t i = 0; i < recordings.size(); ++i) {
    const LoadedRecording* recording = recordings[i];
    // A recording with no channels gives no check.
    if (recording == nullptr || recording->ChannelCount() == 0) continue;
    bool any = false;
    // Stops at the first channel that would be merged.
    for (size_t c = 0; c < recording->ChannelCount() && !any; ++c) {
      any = merged.count(recording->Channel(c).name()) != 0;
    }
    if (!any) {
      checks.push_back({check_kind::kAllChannelsDropped,
                        {plan.files[i].path},
                        "no channel of " + plan.files[i].path +
                            " would be merged: all its data would be dropped"});
    }
  }
}

void NewerReleases(const std::vector<const LoadedRecording*>& recordings, const MergePlan& plan,
                   std::vector<PlanCheck>& checks) {
  for (size_t i = 0; i < recordings.size(); ++i) {
    if (recordings[i] == nullptr) continue;
    if (!release_rules::IsNewerThanKnown(recordings[i]->Header()->release())) continue;
    const std::string& path = plan.files[i].path;
    // What each answer would do, so that the answer can be chosen before the merge asks.
    checks.push_back(
        {check_kind::kNewerRelease,
         {path},
         path +
             " was written by a newer recorder release than this program knows: the merge asks "
             "before it reads it. Ignore (--newer-release=ignore) merges it, dropping what this "
             "program cannot read of it, as this plan does; Abort (--newer-release=abort, the "
             "default when no one can be asked) stops the merge with \"" +
             path + ": " + NewerReleaseAbortedText(recordings[i]->Header()->release()) + "\""});
  }
}

}  // namespace

std::vector<PlanCheck> CheckRecordings(const std::vector<const LoadedRecording*>& recordings,
                                       const MergePlan& plan, bool keep_order) {
  std::vector<PlanCheck> checks;
  // The order of these calls is the order of the checks in the plan; every pass appends and none
  // removes.
  MixedSubjects(recordings, checks);
  Neighbours(plan, keep_order, checks);
  SameStarts(plan, checks);
  Duplicates(recordings, plan, checks);
  DroppedEntirely(recordings, plan, checks);
  NewerReleases(recordings, plan, checks);
  return checks;
}
