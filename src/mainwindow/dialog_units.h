#pragma once

#include <QRect>
#include <QSize>

class QFont;

// Turns the dialog-unit geometry of a dialog layout into pixels for a font: horizontal units
// are a quarter of the font's average character width, vertical units an eighth of its height.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  QRect Rect(int x, int y, int width, int height) const;
  QSize Size(int width, int height) const;
  // Pixels of `units` horizontal or vertical dialog units.
  int X(int units) const;
  int Y(int units) const;

 private:
  int charWidth_;
  int charHeight_;
};
