#pragma once

#include <QTest>
#include <memory>

#include "mainwindow/main_window.h"
#include "platform/file_system.h"

// Waits, as a person does, until the window's merge has ended (its log says how); true when it
// has within `timeoutMs`. At once when no merge runs.
inline bool MergeEnds(const MainWindow& window, int timeoutMs = 120000) {
  return QTest::qWaitFor([&] { return !window.IsMerging(); }, timeoutMs);
}

// Waits until the window has read the plan of its recordings whole.
inline bool PlanIsRead(const MainWindow& window, int timeoutMs = 60000) {
  return QTest::qWaitFor([&] { return !window.IsReadingWholePlan(); }, timeoutMs);
}

// The window on the recordings `paths` (the file system's bytes), as start-up opens it.
inline std::unique_ptr<MainWindow> WindowOn(const std::vector<std::string>& paths,
                                            Dialogs& dialogs) {
  auto window = std::make_unique<MainWindow>(dialogs, platform::DefaultFileSystem());
  window->Open(paths);
  return window;
}
