#include "mainwindow/progress_view.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QString>
#include <QTextCursor>

void ProgressWidgets::AddLogLine(const QString& line) {
  // Like typing into the log: the text replaces its selection, so a click into the log moves
  // where the next lines go.
  QTextCursor cursor = m_log.textCursor();
  QString logText = line;
  logText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  cursor.insertText(logText + QLatin1Char('\n'));
  m_log.setTextCursor(cursor);
}

void ProgressWidgets::SetStatus(const QString& text) {
  m_status.setText(text);
}

void ProgressWidgets::SetProgress(int position) {
  m_progress.setValue(position);
}
