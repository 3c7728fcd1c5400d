/*
 * Renders the program's SVG resource onto a transparent square pixmap at each of seven sizes, from
 * 16 to 256 pixels, and collects them in one icon.
 */
#include "mainwindow/program_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QIcon ProgramIcon() {
  // resources/kormerge.svg, compiled into the program (src/mainwindow/CMakeLists.txt).
  QSvgRenderer drawing(QStringLiteral(":/kormerge.svg"));
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawing.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
