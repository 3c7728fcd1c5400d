#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "merge/merge_observer.h"

class ProgressView;
struct MergeReport;

// The main window's view of a merge: each line a line of the activity log, the status line
// which file of how many is being merged (with the latest warning or error), the progress bar
// how much of all the recordings' bytes is merged, and beside it which file of how many. It runs on
// the window's thread: the merge's own thread hands it each event (mainwindow/merge_thread.h).
class WindowProgress final : public MergeObserver {
 public:
  using NewerReleaseAnswerer = std::function<platform::Answer(const NewerReleaseQuestion&)>;

  // Files of `sizes` bytes are merged, in merge order; `report` is the run's, for the error in
  // full (both optional).
  explicit WindowProgress(ProgressView& view, std::vector<uint64_t> sizes = {},
                          const MergeReport* report = nullptr,
                          NewerReleaseAnswerer answerNewerRelease = {});

  void OnFileStarted(size_t index, const std::string& path) override;
  void OnLine(LineKind kind, const std::string& text) override;
  void OnPosition(int32_t percent) override;
  platform::Answer AskAboutNewerRelease(const NewerReleaseQuestion& question) override;

  // A line of the window's own (e.g. "FAILED!"): into the log and the status line.
  void AddLine(const QString& line, LineKind kind = LineKind::kStep);

 private:
  // The run's error with the file it is about and the system's reason, as the report has them.
  void ReportError(const std::string& text);

  ProgressView& view_;
  const std::vector<uint64_t> sizes_;
  uint64_t total_ = 0;         // bytes of all files
  uint64_t before_ = 0;        // bytes of the files before the current one
  size_t current_ = SIZE_MAX;  // the file being merged; none yet
  const MergeReport* const report_;
  const NewerReleaseAnswerer answerNewerRelease_;
  QString fileStatus_;  // which file is being merged, once one is
};
