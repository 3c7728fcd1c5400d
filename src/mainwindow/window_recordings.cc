#include "mainwindow/window_recordings.h"

#include "merge/merge_setup.h"

namespace {

// The plan of what loaded: the files that failed are listed by the window, not merged.
MergeRequest RequestFor(const MergeSetup& setup) {
  MergeRequest request;
  request.files = setup.files;
  return request;
}

}  // namespace

WindowRecordings LoadForWindow(const std::vector<std::string>& paths) {
  MergeSetup setup = SetUpLoaded(LoadRecordingSet(paths, MergeOrder::kByStartTime));
  WindowRecordings loaded;
  loaded.plan = DescribeMerge(setup, RequestFor(setup));
  loaded.recordings = std::move(setup.set.recordings);
  loaded.failures = std::move(setup.set.failures);
  loaded.selection = std::move(setup.set.selection);
  return loaded;
}

MergePlan ReadWholePlan(const std::vector<std::string>& paths, const StopRequest& stop) {
  MergeSetup setup = SetUpLoaded(LoadRecordingSet(paths, MergeOrder::kByStartTime));
  // Run against an output that only counts, so that the plan knows what the merge will drop.
  return PlanMerge(setup, RequestFor(setup), platform::DefaultFileSystem(), &stop);
}
