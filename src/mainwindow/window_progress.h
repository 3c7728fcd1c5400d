#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

#include "merge/merge_observer.h"
#include "merge/progress_interface.h"

class ProgressView;
struct MergeReport;

// The main window's view of a merge: each message a line of the activity log, the status line
// which file of how many is being merged (with the latest warning or error), the position the
// progress bar. Showing a position lets the window handle its pending events, which keeps it
// responsive while the merge runs on the window's thread.
class WindowProgress final : public ProgressInterface, public MergeObserver {
 public:
  // `fileCount` files are merged; `report` is the run's, for the error in full (both optional).
  explicit WindowProgress(ProgressView& view, size_t fileCount = 0,
                          const MergeReport* report = nullptr)
      : m_view(view), m_fileCount(fileCount), m_report(report) {}

  void AddMessage(const char* text, int32_t logOnly) override;
  // The run's error with the file it is about and the system's reason, as the report has them.
  void ReportError(const char* text) override;
  void SetPosition(int32_t position) override;

  void OnFileStarted(size_t index, const std::string& path) override;
  void OnLine(LineKind kind, const std::string& text) override;

 private:
  ProgressView& m_view;
  const size_t m_fileCount;
  const MergeReport* const m_report;
  QString m_fileStatus;           // which file is being merged, once one is
  bool m_nextLineIsStep = false;  // the engine's own steps leave the file in the status
};

// Handles every event that is pending now, without waiting for more.
void PumpMessages();
