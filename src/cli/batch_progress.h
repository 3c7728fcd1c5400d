#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "batch/batch.h"
#include "cli/activity_log.h"
#include "cli/newer_release_answer.h"

class StopRequest;

// The batch on a terminal: one line on standard output for each group as its merge ends, the
// merges' warnings on standard error as they happen, one bar on standard error over the bytes of
// all groups, and every line of every merge into an optional log, prefixed with its group's
// output. When the log can no longer be written, `stop` is asked to end the batch.
class BatchProgress final : public BatchObserver {
 public:
  BatchProgress(const Batch& batch, bool show_bar, bool print_results, ActivityLog* log,
                StopRequest& stop, NewerReleaseAnswerer answer_newer_release);
  ~BatchProgress();

  void OnGroupStarted(size_t index, const BatchGroup& group) override;
  void OnGroupLine(size_t index, const std::string& file, LineKind kind,
                   const std::string& text) override;
  void OnGroupProgress(size_t index, uint64_t bytes_done) override;
  platform::Answer AskAboutNewerRelease(size_t index,
                                        const NewerReleaseQuestion& question) override;
  void OnGroupFinished(size_t index, const BatchGroup& group) override;

  // A line of our own into the log, under the group's name.
  void LogLine(const BatchGroup& group, const std::string& text);
  void ClearBar();

 private:
  void DrawBar();

  const Batch& batch_;
  const bool show_bar_;
  const bool print_results_;
  ActivityLog* const log_;
  StopRequest& stop_;
  const NewerReleaseAnswerer answer_newer_release_;
  uint64_t total_bytes_ = 0;            // of every group to merge
  uint64_t finished_bytes_ = 0;         // of the groups whose merge has ended
  std::map<size_t, uint64_t> running_;  // bytes done of each group being merged
  size_t finished_ = 0;
  size_t to_merge_ = 0;
  bool bar_shown_ = false;
  std::chrono::steady_clock::time_point last_drawn_{};
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};
