#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plan/merge_plan.h"
#include "recording/channel_selection.h"
#include "recording/recording_set.h"

class LoadedRecording;

// What the window holds of a set of chosen files: the recordings that loaded, in merge order,
// those that did not, the channel selection, and the plan's account of them (each channel with
// the reason it is left out, and the checks a person should know of before merging).
struct WindowRecordings {
  std::vector<std::unique_ptr<LoadedRecording>> recordings;
  std::vector<LoadFailure> failures;
  ChannelSelection selection;
  MergePlan plan;
};

// Loads, orders and derives as a merge of `paths` would; reads headers only.
WindowRecordings LoadForWindow(const std::vector<std::string>& paths);
