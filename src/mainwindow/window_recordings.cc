#include "mainwindow/window_recordings.h"

#include "merge/merge_setup.h"

WindowRecordings LoadForWindow(const std::vector<std::string>& paths) {
  MergeSetup setup = SetUpLoaded(LoadRecordingSet(paths, MergeOrder::kByStartTime));
  // The plan of what loaded: the files that failed are listed by the window, not merged.
  MergeRequest request;
  request.files = setup.files;

  WindowRecordings loaded;
  // Run against an output that only counts, so that the plan knows what the merge will drop.
  loaded.plan = PlanMerge(setup, request);
  loaded.recordings = std::move(setup.set.recordings);
  loaded.failures = std::move(setup.set.failures);
  loaded.selection = std::move(setup.set.selection);
  return loaded;
}
