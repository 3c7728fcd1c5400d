#include "mainwindow/progress_view.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QString>
#include <QTextCursor>

#include "mainwindow/status_line.h"

void ProgressWidgets::AddLogLine(const QString& line) {
  // A cursor of its own at the end: a click or a selection in the log never moves where the
  // next line goes.
  QScrollBar* scroll = log_.verticalScrollBar();
  const bool following = scroll->value() == scroll->maximum();
  QTextCursor end(log_.document());
  end.movePosition(QTextCursor::End);
  QString logText = line;
  logText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  end.insertText(logText + QLatin1Char('\n'));
  // Whoever reads the newest lines keeps seeing them; whoever scrolled back stays there.
  if (following) scroll->setValue(scroll->maximum());
}

void ProgressWidgets::SetStatus(const QString& text) {
  status_.Show(text);
}

void ProgressWidgets::SetProgress(int position) {
  progress_.setValue(position);
}

void ProgressWidgets::SetFile(const QString& text) {
  file_.setText(text);
}
