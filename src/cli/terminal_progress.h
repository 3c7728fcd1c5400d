#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/activity_log.h"
#include "cli/newer_release_answer.h"
#include "merge/merge_observer.h"

// The merge's progress on a terminal: a one-line bar on standard error (file i of n, percentage
// of the current file, throughput), the engine's warnings as they happen, and every line into
// an optional log file, and the answer to the question about a newer recorder release.
class StopRequest;

class TerminalProgress final : public MergeObserver {
 public:
  // `file_sizes` in merge order, for the throughput; `log` may be null. When the log or
  // standard error can no longer be written, `stop` is asked to end the run.
  TerminalProgress(bool show_bar, std::vector<uint64_t> file_sizes, ActivityLog* log,
                   StopRequest* stop, NewerReleaseAnswerer answer_newer_release);
  ~TerminalProgress();

  void OnFileStarted(size_t index, const std::string& path) override;
  void OnLine(LineKind kind, const std::string& text) override;
  void OnPosition(int32_t percent) override;
  platform::Answer AskAboutNewerRelease(const NewerReleaseQuestion& question) override;

  // A line of our own for the log only (e.g. "FAILED!").
  void AddLogLine(const std::string& text);
  // A warning of our own, before the merge: on standard error and in the log.
  void Warn(const std::string& text);
  // Why standard error refused a line (errno), 0 while it takes them.
  int StandardErrorFailure() const { return standard_error_failure_; }
  // Removes the bar so that the final lines start on a clean line.
  void ClearBar();

 private:
  void DrawBar();
  void Print(const std::string& text);

  const bool show_bar_;
  const std::vector<uint64_t> file_sizes_;
  ActivityLog* const log_;
  StopRequest* const stop_;
  const NewerReleaseAnswerer answer_newer_release_;
  std::string current_file_;
  size_t file_number_ = 0;  // 1-based once the first file has started
  int32_t position_ = 0;
  bool bar_shown_ = false;
  int standard_error_failure_ = 0;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// A warning line of the merge as the tool prints it, on standard error and in the plan: after
// the file it concerns, unless the line names that file itself; escaped.
std::string PrintedWarning(const std::string& file, const std::string& text);
