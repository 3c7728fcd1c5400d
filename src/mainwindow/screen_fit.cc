/*
 * Clamps a wanted window size to the primary screen's free area, less two average character widths
 * and three line heights for the frame.
 */
#include "mainwindow/screen_fit.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

QSize WithinScreen(const QFontMetrics& metrics, QSize wanted) {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize frame(2 * metrics.averageCharWidth(), 3 * metrics.height());
    wanted = wanted.boundedTo(screen->availableGeometry().size() - frame);
  }
  return wanted;
}
