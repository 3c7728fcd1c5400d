/*
 * Turns batch observer callbacks into terminal output. The constructor sums the input bytes and
 * the count of planned groups. Each started or progressing group keeps its bytes done in running_,
 * and each finished group moves into the finished totals. Any text written to standard output or
 * standard error first erases the bar with ClearBar and then redraws it with DrawBar, so the bar
 * stays the last line. Log lines go through LogLine, which asks the stop request to end the batch
 * once the log reports a failure.
 */
#include "cli/batch_progress.h"

#include <cstdio>
#include <iostream>

#include "cli/batch_report.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "merge/stop_request.h"
#include "platform/number_text.h"
#include "platform/terminal.h"

BatchProgress::BatchProgress(const Batch& batch, bool show_bar, bool print_results,
                             ActivityLog* log, StopRequest& stop,
                             NewerReleaseAnswerer answer_newer_release)
    : batch_(batch),
      show_bar_(show_bar),
      print_results_(print_results),
      log_(log),
      stop_(stop),
      answer_newer_release_(std::move(answer_newer_release)) {
  // Only planned groups count toward the bar's byte total and its "of N groups" figure, so groups
  // settled before the merges start are left out of both.
  for (const BatchGroup& group : batch.groups) {
    if (group.state != GroupState::kPlanned) continue;
    total_bytes_ += group.InputBytes();
    ++to_merge_;
  }
}

BatchProgress::~BatchProgress() {
  // Erases a bar still on screen so that later output starts on a clean line.
  ClearBar();
}

void BatchProgress::OnGroupStarted(size_t index, const BatchGroup&) {
  // A started group enters running_ at zero bytes, so the running count on the bar includes it at
  // once.
  running_[index] = 0;
  DrawBar();
}

void BatchProgress::OnGroupLine(size_t index, const std::string& file, LineKind kind,
                                const std::string& text) {
  LogLine(batch_.groups[index], text);
  if (kind == LineKind::kWarning) {
    // The bar is erased before the warning and drawn again after it, so the warning gets a line of
    // its own instead of being mixed into the bar.
    ClearBar();
    std::fputs((PrintedWarning(file, text) + "\n").c_str(), stderr);
    DrawBar();
  }
}

void BatchProgress::OnGroupProgress(size_t index, uint64_t bytes_done) {
  running_[index] = bytes_done;
  // Several merges report at once: a few redraws a second are enough.
  const auto now = std::chrono::steady_clock::now();
  // last_drawn_ starts at the clock's epoch, so the first progress report always draws. After
  // that, a report within 100 ms of the last drawn one only updates running_.
  if (now - last_drawn_ < std::chrono::milliseconds(100)) return;
  last_drawn_ = now;
  DrawBar();
}

platform::Answer BatchProgress::AskAboutNewerRelease(size_t, const NewerReleaseQuestion& question) {
  // The bar is erased before the question is asked and is not redrawn here; the next callback that
  // draws brings it back.
  ClearBar();
  return answer_newer_release_ ? answer_newer_release_(question) : platform::Answer::kAbort;
}

void BatchProgress::OnGroupFinished(size_t index, const BatchGroup& group) {
  // The group leaves running_ before its input bytes join finished_bytes_, so DrawBar never counts
  // its bytes twice. A group that never started adds nothing to the finished counts.
  running_.erase(index);
  if (group.state != GroupState::kNotStarted) {
    finished_bytes_ += group.InputBytes();
    ++finished_;
  }
  if (group.state == GroupState::kFailed) LogLine(group, "FAILED!");
  ClearBar();
  if (print_results_) std::cout << GroupResultLine(index, group) << std::endl;
  DrawBar();
}

void BatchProgress::LogLine(const BatchGroup& group, const std::string& text) {
  if (log_ == nullptr) return;
  log_->Line(GroupName(group) + ": " + text);
  if (log_->Failed()) stop_.Request(StopReason::kLogFailed);
}

void BatchProgress::DrawBar() {
  // Nothing is drawn when the bar is off or there are no bytes to merge, which also keeps the
  // percentage below from dividing by zero.
  if (!show_bar_ || total_bytes_ == 0) return;
  uint64_t done = finished_bytes_;
  for (const auto& [index, bytes] : running_) done += bytes;
  // Example: 300 of 1200 bytes done gives 300 * 100 / 1200 = 25 percent.
  const int percent = static_cast<int>(done * 100 / total_bytes_);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  // The speed is the bytes done divided by the seconds since this object was built, in MiB of
  // 1048576 bytes per second.
  const double mib_per_second = seconds > 0 ? static_cast<double>(done) / seconds / 1048576.0 : 0.0;
  constexpr int kWidth = 30;
  char bar[kWidth + 1];
  // At 25 percent, 25 * 30 / 100 = 7 characters are '#' and the other 23 are '.'.
  for (int i = 0; i < kWidth; ++i) bar[i] = i < percent * kWidth / 100 ? '#' : '.';
  bar[kWidth] = '\0';
  // The line starts with a carriage return, so each draw overwrites the previous one in place.
  const std::string line =
      std::string("\r[") + bar + "] " + platform::RightAligned(std::to_string(percent), 3) + "%  " +
      std::to_string(finished_) + " of " + std::to_string(to_merge_) + " groups done, " +
      std::to_string(running_.size()) + " running  " +
      platform::RightAligned(platform::FixedText(mib_per_second, 1), 7) + " MiB/s";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  bar_shown_ = true;
}

void BatchProgress::ClearBar() {
  if (!bar_shown_) return;
  // ClearLineText is written only when a bar was drawn since the last clear, so a second clear in
  // a row prints nothing.
  std::fputs(std::string(platform::ClearLineText()).c_str(), stderr);
  std::fflush(stderr);
  bar_shown_ = false;
}
