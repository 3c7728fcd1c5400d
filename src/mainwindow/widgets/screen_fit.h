#pragma once

#include <QSize>

class QFontMetrics;
class QWidget;

// `wanted` within the primary screen, leaving room for the frame that the window manager adds.
QSize WithinScreen(const QFontMetrics& metrics, QSize wanted);
// Moves `window` to the middle of the primary screen's free area, its frame included, so that
// the title bar is never above the top of the screen.
void CentreOnScreen(QWidget& window, const QFontMetrics& metrics);
