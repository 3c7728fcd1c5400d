/*
 * Wraps text to a column width line by line, keeping the line breaks already in it. Words are
 * packed greedily, and a word longer than a line is split, preferably just after a slash.
 */
#include "mainwindow/widgets/readable_text.h"

#include <QStringList>

namespace {

// Where a word longer than a line is best cut: after its last "/" that fits, else at the end.
qsizetype WordCut(const QString& word, int columns) {
  // Searches back from the last column that fits. A slash at index 0 is not used, so "/abcdef"
  // with 4 columns is cut at 4, giving "/abc".
  const qsizetype slash = word.lastIndexOf(QLatin1Char('/'), columns - 1);
  return slash > 0 ? slash + 1 : columns;
}

QStringList WrappedLine(const QString& line, int columns) {
  QStringList lines;
  QString current;
  for (QString word : line.split(QLatin1Char(' '))) {
    if (!current.isEmpty() && current.size() + 1 + word.size() <= columns) {
      current += QLatin1Char(' ') + word;
      continue;
    }
    if (!current.isEmpty()) lines << current;
    while (word.size() > columns) {
      const qsizetype cut = WordCut(word, columns);
      lines << word.left(cut);
      word.remove(0, cut);
    }
    current = word;
  }
  lines << current;
  return lines;
}

}  // namespace

QString WrappedText(const QString& text, int columns) {
  QStringList lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) lines << WrappedLine(line, columns);
  return lines.join(QLatin1Char('\n'));
}
