#include "app/my_progress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>

#include "app/text_conversion.h"
#include "mainwindow/kormerge_dlg.h"

void MyProgress::AddMessage(const char* text, int32_t logOnly) {
  const QString line = FromPath(text);
  if (logOnly == 0) m_dialog->m_status->setText(line);
  // Like typing into the log: the text replaces its selection, so a click into the log moves
  // where the next lines go. A line break inside the text starts a new log line.
  QTextCursor cursor = m_dialog->m_log->textCursor();
  QString logText = line;
  logText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  cursor.insertText(logText + QLatin1Char('\n'));
  m_dialog->m_log->setTextCursor(cursor);
}

void MyProgress::SetPosition(int32_t position) {
  m_dialog->m_progress->setValue(position);
  PumpMessages();
}

void PumpMessages() {
  QCoreApplication::processEvents();
}
