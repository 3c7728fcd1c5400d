/*
 * Names group states for the report and derives figures from a group's recordings and checks: its
 * file paths, identities, input bytes, session span, and that span's length as text.
 */
#include "batch/batch_group.h"

#include <algorithm>

const char* GroupStateName(GroupState state) {
  switch (state) {
    case GroupState::kPlanned:
      return "planned";
    case GroupState::kMerged:
      return "merged";
    case GroupState::kAlreadyMerged:
      return "already-merged";
    case GroupState::kOutdated:
      return "outdated";
    case GroupState::kFailedEarlier:
      return "failed-earlier";
    case GroupState::kBusy:
      return "busy";
    case GroupState::kRefused:
      return "refused";
    case GroupState::kFailed:
      return "failed";
    case GroupState::kSingle:
      return "single";
    case GroupState::kNotStarted:
      return "not-started";
  }
  // This is reached only for a value outside the named enumerators.
  return "?";
}

std::vector<std::string> BatchGroup::Files() const {
  std::vector<std::string> files;
  for (const ScannedRecording& recording : recordings) files.push_back(recording.path);
  return files;
}

std::vector<platform::FileIdentity> BatchGroup::Identities() const {
  std::vector<platform::FileIdentity> identities;
  for (const ScannedRecording& recording : recordings) identities.push_back(recording.identity);
  return identities;
}

// Sums the sizes recorded in the identities at scan time; the files are not measured again.
uint64_t BatchGroup::InputBytes() const {
  uint64_t bytes = 0;
  for (const ScannedRecording& recording : recordings) bytes += recording.identity.size;
  return bytes;
}

// Takes the first recording's start, so it is the earliest only if the merge order puts the
// earliest recording first. It is -1 for an empty group.
int64_t BatchGroup::StartSeconds() const {
  return recordings.empty() ? -1 : recordings.front().start_seconds;
}

// This is the maximum over all recordings, and stays -1 when the group is empty or no stop could
// be represented.
int64_t BatchGroup::StopSeconds() const {
  int64_t stop = -1;
  for (const ScannedRecording& recording : recordings)
    stop = std::max(stop, recording.stop_seconds);
  return stop;
}

size_t DamagedInputs(const BatchGroup& group) {
  return static_cast<size_t>(std::count_if(
      group.checks.begin(), group.checks.end(),
      [](const PlanCheck& check) { return check.kind == check_kind::kDamagedInput; }));
}

std::string GroupName(const BatchGroup& group) {
  return !group.output.empty()       ? group.output
         : !group.recordings.empty() ? group.recordings.front().path
                                     : std::string();
}

std::string GroupLengthText(const BatchGroup& group) {
  const int64_t start = group.StartSeconds();
  const int64_t stop = group.StopSeconds();
  // An unknown start, or a stop before the start (an unknown stop of -1 included), gives "-".
  if (start < 0 || stop < start) return "-";
  // Adding 30 seconds rounds to the nearest minute. Example: 7530 seconds gives 7560/60 = 126,
  // shown as "2h06".
  const int64_t minutes = (stop - start + 30) / 60;
  return minutes < 60 ? std::to_string(minutes) + "m"
                      : std::to_string(minutes / 60) + "h" + (minutes % 60 < 10 ? "0" : "") +
                            std::to_string(minutes % 60);
}
