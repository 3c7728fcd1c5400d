#include "cli/terminal_progress.h"

#include <cerrno>
#include <cstring>

#include "cli/terminal_text.h"
#include "merge/stop_request.h"
#include "platform/number_text.h"
#include "platform/terminal.h"

TerminalProgress::TerminalProgress(bool show_bar, std::vector<uint64_t> file_sizes,
                                   ActivityLog* log, StopRequest* stop,
                                   NewerReleaseAnswerer answer_newer_release)
    : show_bar_(show_bar),
      file_sizes_(std::move(file_sizes)),
      log_(log),
      stop_(stop),
      answer_newer_release_(std::move(answer_newer_release)) {}

TerminalProgress::~TerminalProgress() {
  ClearBar();
}

void TerminalProgress::OnFileStarted(size_t index, const std::string& path) {
  file_number_ = index + 1;
  current_file_ = path;
}

void TerminalProgress::OnLine(LineKind kind, const std::string& text) {
  AddLogLine(text);
  // Steps only move the bar; the command's final line tells the error.
  if (kind != LineKind::kWarning) return;
  ClearBar();
  Print(PrintedWarning(current_file_, text) + "\n");
  DrawBar();
}

void TerminalProgress::Warn(const std::string& text) {
  AddLogLine("WARNING: " + text);
  Print("kormerge-cli merge: WARNING: " + Escaped(text) + "\n");
}

// A warning nobody can read would let data leave without a word (a pipe whose reader has gone,
// a full disk): the run stops as a failure instead, and the log says why.
void TerminalProgress::Print(const std::string& text) {
  if (standard_error_failure_ != 0) return;
  errno = 0;
  if (std::fputs(text.c_str(), stderr) != EOF && std::fflush(stderr) == 0) return;
  standard_error_failure_ = errno != 0 ? errno : EIO;
  AddLogLine("cannot write to standard error: " +
             std::string(std::strerror(standard_error_failure_)));
  if (stop_ != nullptr) stop_->Request(StopReason::kReportFailed);
}

std::string PrintedWarning(const std::string& file, const std::string& text) {
  // Name the file: the engine's lines say what happened, not where; those about an input's
  // damage name it themselves, and quote bytes of the file.
  const bool named = text.starts_with("WARNING: " + file + ": ");
  return (named || file.empty() ? "" : Escaped(file) + ": ") + Escaped(text);
}

void TerminalProgress::AddLogLine(const std::string& text) {
  if (log_ == nullptr) return;
  log_->Line(text);
  if (log_->Failed() && stop_ != nullptr) stop_->Request(StopReason::kLogFailed);
}

void TerminalProgress::OnPosition(int32_t percent) {
  position_ = percent;
  if (show_bar_ && file_number_ > 0) DrawBar();
}

platform::Answer TerminalProgress::AskAboutNewerRelease(const NewerReleaseQuestion& question) {
  ClearBar();
  return answer_newer_release_ ? answer_newer_release_(question) : platform::Answer::kAbort;
}

void TerminalProgress::DrawBar() {
  if (!show_bar_ || file_number_ == 0) return;
  uint64_t done = 0;
  for (size_t i = 0; i + 1 < file_number_ && i < file_sizes_.size(); ++i) done += file_sizes_[i];
  if (file_number_ <= file_sizes_.size()) done += file_sizes_[file_number_ - 1] * position_ / 100;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  const double mib_per_second = seconds > 0 ? static_cast<double>(done) / seconds / 1048576.0 : 0.0;
  constexpr int kWidth = 30;
  char bar[kWidth + 1];
  const int filled = position_ * kWidth / 100;
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = '\0';
  Print(std::string("\r[") + bar + "] " + platform::RightAligned(std::to_string(position_), 3) +
        "%  file " + std::to_string(file_number_) + " of " + std::to_string(file_sizes_.size()) +
        "  " + platform::RightAligned(platform::FixedText(mib_per_second, 1), 7) + " MiB/s");
  bar_shown_ = true;
}

void TerminalProgress::ClearBar() {
  if (!bar_shown_) return;
  Print(std::string(platform::ClearLineText()));
  bar_shown_ = false;
}
