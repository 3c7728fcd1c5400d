#pragma once

#include <QSize>

class QFontMetrics;

// `wanted` within the primary screen, leaving room for the frame that the window manager adds.
QSize WithinScreen(const QFontMetrics& metrics, QSize wanted);
