/*
 * Passes a merge's messages and positions on to the window's view, and handles pending window
 * events after each position is shown.
 */
#include "mainwindow/my_progress.h"

#include <QCoreApplication>
#include <QString>

#include "mainwindow/progress_view.h"
#include "mainwindow/text_conversion.h"

void MyProgress::AddMessage(const char* text, int32_t logOnly) {
  const QString line = FromPath(text);
  if (logOnly == 0) m_view.SetStatus(line);
  m_view.AddLogLine(line);
}

void MyProgress::SetPosition(int32_t position) {
  m_view.SetProgress(position);
  PumpMessages();
}

void PumpMessages() {
  QCoreApplication::processEvents();
}
