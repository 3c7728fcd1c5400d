#include "mainwindow/window_progress.h"

#include <cstring>

#include "mainwindow/progress_view.h"
#include "mainwindow/text_conversion.h"
#include "mainwindow/window_texts.h"
#include "merge/merge_engine.h"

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
  view_.SetProgress(percent);
}

platform::Answer WindowProgress::AskAboutNewerRelease(const NewerReleaseQuestion& question) {
  return answerNewerRelease_ ? answerNewerRelease_(question) : platform::Answer::kAbort;
}

void WindowProgress::OnFileStarted(size_t index, const std::string& path) {
  fileStatus_ = FileStatusText(index, fileCount_, path);
  view_.SetStatus(fileStatus_);
}
