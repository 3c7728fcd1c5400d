#include "mainwindow/dialog_units.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace {

// Rounds a * b / c to the nearest integer, as dialog templates are scaled.
int ScaleRounded(int a, int b, int c) {
  return (a * b + c / 2) / c;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average over the alphabet, rounded, is how a dialog font's character width is taken.
  const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  charWidth_ = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
  charHeight_ = metrics.height();
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return QRect(X(x), Y(y), X(width), Y(height));
}

QSize DialogUnits::Size(int width, int height) const {
  return QSize(X(width), Y(height));
}

int DialogUnits::X(int units) const {
  return ScaleRounded(units, charWidth_, 4);
}

int DialogUnits::Y(int units) const {
  return ScaleRounded(units, charHeight_, 8);
}
