/*
 * Draws the program's icon with QPainter and collects it into one QIcon that holds seven pixmaps,
 * from 16 to 256 pixels. Each pixmap starts transparent and is scaled so that the 64-unit drawing
 * fills it.
 */
#include "app/program_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace {

// The drawing of resources/kormerge.svg (three recordings flowing into one), on a 64 x 64 grid.
void PaintIcon(QPainter& painter) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x2f, 0x6d, 0xb5));
  painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  painter.setBrush(Qt::white);
  for (const qreal y : {14.0, 28.5, 43.0}) painter.drawRoundedRect(QRectF(9, y, 16, 7), 2, 2);
  painter.setBrush(QColor(0xa9, 0xc7, 0xec));
  painter.drawPolygon(QPolygonF({{27, 14}, {27, 50}, {39, 35.5}, {39, 28.5}}));
  painter.setBrush(QColor(0xf2, 0xa3, 0x3a));
  painter.drawRoundedRect(QRectF(39, 28.5, 17, 7), 2, 2);
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling by size / 64: at 16 pixels the 60-unit background becomes 15 pixels wide.
    painter.scale(size / 64.0, size / 64.0);
    PaintIcon(painter);
    // The painter is ended before the pixmap is added, so the drawing is complete.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
