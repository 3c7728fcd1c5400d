#include "mainwindow/window_progress.h"

#include <QCoreApplication>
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
  if (m_fileStatus.isEmpty()) {
    m_view.SetStatus(line);
  } else {
    m_view.SetStatus(kind == LineKind::kStep ? m_fileStatus
                                             : m_fileStatus + QStringLiteral(" \u2014 ") + line);
  }
  m_view.AddLogLine(line);
}

void WindowProgress::ReportError(const std::string& text) {
  // The report is filled before the engine reports its error; a text of its own stays as it is.
  if (m_report == nullptr || m_report->error_text != text) {
    return AddLine(FromPath(text), LineKind::kError);
  }
  AddLine(FromPath(m_report->Description()), LineKind::kError);
  if (m_report->system_error != 0)
    m_view.AddLogLine(FromPath(std::strerror(m_report->system_error)));
  if (!m_report->kept_at.empty()) {
    m_view.AddLogLine(FromPath("What was written is in " + m_report->kept_at));
  }
}

void WindowProgress::OnPosition(int32_t percent) {
  m_view.SetProgress(percent);
  PumpMessages();
}

platform::Answer WindowProgress::AskAboutNewerRelease(const NewerReleaseQuestion& question) {
  return m_answerNewerRelease ? m_answerNewerRelease(question) : platform::Answer::kAbort;
}

void WindowProgress::OnFileStarted(size_t index, const std::string& path) {
  m_fileStatus = FileStatusText(index, m_fileCount, path);
  m_view.SetStatus(m_fileStatus);
}

void PumpMessages() {
  QCoreApplication::processEvents();
}
