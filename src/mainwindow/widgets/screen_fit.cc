/*
 * Sizes and places a window on the primary screen, reserving the same frame allowance for both.
 * With no primary screen, the size comes back unchanged and the window is not moved.
 */
#include "mainwindow/widgets/screen_fit.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// Room for the title bar and borders that the window manager adds around a window.
QSize FrameAllowance(const QFontMetrics& metrics) {
  return {2 * metrics.averageCharWidth(), 3 * metrics.height()};
}

}  // namespace

QSize WithinScreen(const QFontMetrics& metrics, QSize wanted) {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    wanted = wanted.boundedTo(screen->availableGeometry().size() - FrameAllowance(metrics));
  }
  return wanted;
}

void CentreOnScreen(QWidget& window, const QFontMetrics& metrics) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize frame = FrameAllowance(metrics);
  // std::max holds a window larger than the area at the area's left and top edges instead of
  // moving it off the screen.
  window.move(area.left() + std::max(0, (area.width() - window.width() - frame.width()) / 2),
              area.top() + std::max(0, (area.height() - window.height() - frame.height()) / 2));
}
