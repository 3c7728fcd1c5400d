#include "mainwindow/window_recordings.h"

#include "merge/default_output_path.h"
#include "merge/merge_setup.h"

WindowRecordings LoadForWindow(const std::vector<std::string>& paths) {
  MergeSetup setup;
  setup.set = LoadRecordingSet(paths, MergeOrder::kByStartTime);
  setup.files = setup.set.FileList();
  setup.selection = setup.set.selection;
  setup.loaded = setup.set.Identities();
  for (const auto& recording : setup.set.recordings) setup.sizes.push_back(recording->FileSize());
  if (!setup.files.empty()) setup.output = DefaultOutputPath(setup.files.front());
  // The plan of what loaded: the files that failed are listed by the window, not merged.
  MergeRequest request;
  request.files = setup.files;

  WindowRecordings loaded;
  loaded.plan = DescribeMerge(setup, request);
  loaded.recordings = std::move(setup.set.recordings);
  loaded.failures = std::move(setup.set.failures);
  loaded.selection = std::move(setup.set.selection);
  return loaded;
}
