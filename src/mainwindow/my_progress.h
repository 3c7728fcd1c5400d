#pragma once

#include <cstdint>

#include "merge/progress_interface.h"

class ProgressView;

// The main window's view of a merge: each message a line of the activity log and the status
// line, the position the progress bar. Showing a position lets the window handle its pending
// events, which keeps it responsive while the merge runs on the window's thread.
class MyProgress final : public ProgressInterface {
 public:
  explicit MyProgress(ProgressView& view) : m_view(view) {}

  void AddMessage(const char* text, int32_t logOnly) override;
  void SetPosition(int32_t position) override;

 private:
  ProgressView& m_view;
};

// Handles every event that is pending now, without waiting for more.
void PumpMessages();
