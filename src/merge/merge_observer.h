#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a merge does, as data, for those who act on it: the command-line progress bar (which
// file, which lines are warnings), the window's status line, and the merge plan (warnings per
// file, tick shifts, counts). Every line also reaches the ProgressInterface as text; an event
// comes just before the line that goes with it.

enum class LineKind {
  kStep,     // the run's own steps: creating the output, starting a file, reading, "Ready"
  kWarning,  // a packet or segment problem; the run goes on
  kError,    // the error that ends a failed run
};

struct SegmentCounts {
  uint32_t epochs = 0;
  uint32_t events = 0;
  uint32_t aux = 0;
  bool operator==(const SegmentCounts&) const = default;
};

class MergeObserver {
 public:
  // Input `index` (0-based, in merge order) is started.
  virtual void OnFileStarted(size_t /*index*/, const std::string& /*path*/) {}
  // A line of the activity log, exactly as the ProgressInterface gets it.
  virtual void OnLine(LineKind /*kind*/, const std::string& /*text*/) {}
  // A start packet was written; `tick_shift` is added to the ticks that follow it in its file.
  virtual void OnSegmentStarted(uint32_t /*tick_shift*/) {}
  // A summary packet was written: its counts as read from the input and as written.
  virtual void OnSegmentClosed(const SegmentCounts& /*as_read*/,
                               const SegmentCounts& /*as_written*/) {}

 protected:
  ~MergeObserver() = default;
};
