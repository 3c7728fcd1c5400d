#include "mainwindow/window_progress.h"

#include <algorithm>
#include <cstring>

#include "mainwindow/progress_view.h"
#include "mainwindow/text_conversion.h"
#include "mainwindow/window_texts.h"
#include "merge/merge_engine.h"

WindowProgress::WindowProgress(ProgressView& view, std::vector<uint64_t> sizes,
                               const MergeReport* report, NewerReleaseAnswerer answerNewerRelease)
    : view_(view),
      sizes_(std::move(sizes)),
      report_(report),
      answerNewerRelease_(std::move(answerNewerRelease)) {
  for (const uint64_t size : sizes_) total_ += size;
}

void WindowProgress::OnLine(LineKind kind, const std::string& text) {
  if (kind == LineKind::kError) return ReportError(text);
  AddLine(FromPath(text), kind);
}

void WindowProgress::AddLine(const QString& line, LineKind kind) {
  // The engine's own steps leave the file in the status line.
  if (fileStatus_.isEmpty()) {
    view_.SetStatus(line);
  } else {
    view_.SetStatus(kind == LineKind::kStep ? fileStatus_
                                            : fileStatus_ + QStringLiteral(" \u2014 ") + line);
  }
  view_.AddLogLine(line);
}

void WindowProgress::ReportError(const std::string& text) {
  // The report is filled before the engine reports its error; a text of its own stays as it is.
  if (report_ == nullptr || report_->error_text != text) {
    return AddLine(FromPath(text), LineKind::kError);
  }
  AddLine(FromPath(report_->Description()), LineKind::kError);
  if (report_->system_error != 0) view_.AddLogLine(FromPath(std::strerror(report_->system_error)));
  if (!report_->kept_at.empty()) {
    view_.AddLogLine(FromPath("What was written is in " + report_->kept_at));
  }
}

void WindowProgress::OnPosition(int32_t percent) {
  // The engine's percent is of the file being merged; the bar is of all of them.
  if (total_ == 0 || current_ >= sizes_.size()) return view_.SetProgress(percent);
  const uint64_t done = before_ + sizes_[current_] * uint64_t(std::clamp(percent, 0, 100)) / 100;
  view_.SetProgress(int(done * 100 / total_));
}

platform::Answer WindowProgress::AskAboutNewerRelease(const NewerReleaseQuestion& question) {
  return answerNewerRelease_ ? answerNewerRelease_(question) : platform::Answer::kAbort;
}

void WindowProgress::OnFileStarted(size_t index, const std::string& path) {
  before_ = 0;
  for (size_t file = 0; file < index && file < sizes_.size(); ++file) before_ += sizes_[file];
  current_ = index;
  fileStatus_ = FileStatusText(index, sizes_.size(), path);
  view_.SetStatus(fileStatus_);
  view_.SetFile(FileCountText(index, sizes_.size()));
}
