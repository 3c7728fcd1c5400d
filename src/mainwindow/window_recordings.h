#pragma once

#include <memory>
#include <string>
#include <vector>

#include "merge/stop_request.h"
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

// The plan of `paths` read whole, as `kormerge-cli plan` reads it: it adds the packets the merge
// will drop and the damage in the inputs. Reads every byte, so the window runs it on a thread of
// its own; it shares nothing with the window's recordings. `stop` ends it early.
MergePlan ReadWholePlan(const std::vector<std::string>& paths, const StopRequest& stop);
