#pragma once

#include <QTest>

#include "mainwindow/main_window.h"

// Waits, as a person does, until the window's merge has ended (its log says how); true when it
// has within `timeoutMs`. At once when no merge runs.
inline bool MergeEnds(const MainWindow& window, int timeoutMs = 120000) {
  return QTest::qWaitFor([&] { return !window.IsMerging(); }, timeoutMs);
}
