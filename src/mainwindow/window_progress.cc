#include "mainwindow/window_progress.h"

#include <QCoreApplication>
#include <cstring>

#include "mainwindow/progress_view.h"
#include "mainwindow/text_conversion.h"
#include "mainwindow/window_texts.h"
#include "merge/merge_engine.h"

void WindowProgress::AddMessage(const char* text, int32_t logOnly) {
  const QString line = FromPath(text);
  const bool step = m_nextLineIsStep;
  m_nextLineIsStep = false;
  if (logOnly == 0) {
    if (m_fileStatus.isEmpty()) {
      m_view.SetStatus(line);
    } else {
      m_view.SetStatus(step ? m_fileStatus : m_fileStatus + QStringLiteral(" \u2014 ") + line);
    }
  }
  m_view.AddLogLine(line);
}

void WindowProgress::ReportError(const char* text) {
  // The report is filled before the engine reports its error; a text of its own stays as it is.
  if (m_report == nullptr || m_report->errorText != text) return AddMessage(text, 0);
  AddMessage(m_report->Description().c_str(), 0);
  if (m_report->systemError != 0) AddMessage(std::strerror(m_report->systemError), 1);
  if (!m_report->keptAt.empty()) {
    AddMessage(("What was written is in " + m_report->keptAt).c_str(), 1);
  }
}

void WindowProgress::SetPosition(int32_t position) {
  m_view.SetProgress(position);
  PumpMessages();
}

void WindowProgress::OnFileStarted(size_t index, const std::string& path) {
  m_fileStatus = FileStatusText(index, m_fileCount, path);
  m_view.SetStatus(m_fileStatus);
}

void WindowProgress::OnLine(LineKind kind, const std::string&) {
  m_nextLineIsStep = kind == LineKind::kStep;
}

void PumpMessages() {
  QCoreApplication::processEvents();
}
