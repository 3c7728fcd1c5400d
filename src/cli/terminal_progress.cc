#include "cli/terminal_progress.h"

#include <cstring>

#include "merge/merge_messages.h"

TerminalProgress::TerminalProgress(bool show_bar, std::vector<uint64_t> file_sizes, std::FILE* log)
    : show_bar_(show_bar), file_sizes_(std::move(file_sizes)), log_(log) {}

TerminalProgress::~TerminalProgress() {
  ClearBar();
}

bool TerminalProgress::IsStepLine(const std::string& text) {
  return text.rfind(kCreatingOutputFile, 0) == 0 || text.rfind(kStartMerging, 0) == 0 ||
         text == kReadingHeader || text == kReadingPackets || text == "Ready";
}

void TerminalProgress::AddMessage(const char* text, int32_t /*logOnly*/) {
  const std::string line = text;
  if (log_) std::fprintf(log_, "%s\n", text);
  if (line.rfind(kStartMerging, 0) == 0) {
    ++file_number_;
    current_file_ = line.substr(std::strlen(kStartMerging));
  }
  if (IsStepLine(line)) return;
  ClearBar();
  // Name the file: the engine's lines say what happened, not where.
  std::fprintf(stderr, "%s%s%s\n", current_file_.c_str(), current_file_.empty() ? "" : ": ", text);
  DrawBar();
}

void TerminalProgress::ReportError(const char* text) {
  // The command's final line tells the error; here it only goes into the log.
  AddLogLine(text);
}

void TerminalProgress::AddLogLine(const std::string& text) {
  if (log_) std::fprintf(log_, "%s\n", text.c_str());
}

void TerminalProgress::SetPosition(int32_t position) {
  position_ = position;
  if (show_bar_ && file_number_ > 0) DrawBar();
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
  std::fprintf(stderr, "\r[%s] %3d%%  file %zu of %zu  %7.1f MiB/s", bar, position_, file_number_,
               file_sizes_.size(), mib_per_second);
  std::fflush(stderr);
  bar_shown_ = true;
}

void TerminalProgress::ClearBar() {
  if (!bar_shown_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  bar_shown_ = false;
}
