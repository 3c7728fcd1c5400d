#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/abort_retry_ignore.h"
#include "recording/drop_rules.h"

// What a merge does, as data, for whoever shows or records it: the command-line progress bar and
// log, the window's log, status line and progress bar, and the merge plan (warnings per file,
// tick shifts, counts). An event comes just before the line that goes with it.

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

// An input written by a recorder release newer than this program knows, about to be read.
struct NewerReleaseQuestion {
  std::string path;
  uint32_t release = 0;  // the header's release word
  std::string text;      // the question as a person reads it
};

class MergeObserver {
 public:
  // Input `index` (0-based, in merge order) is started; its position starts again at 0.
  virtual void OnFileStarted(size_t /*index*/, const std::string& /*path*/) {}
  // A line of the activity log.
  virtual void OnLine(LineKind /*kind*/, const std::string& /*text*/) {}
  // How much of the current input lies before the packet being read, in percent (0 at the start
  // of the run and of each input, 100 once the run has succeeded); throttled (PositionThrottle).
  virtual void OnPosition(int32_t /*percent*/) {}
  // A start packet was written; `tick_shift` is added to the ticks that follow it in its file.
  virtual void OnSegmentStarted(uint32_t /*tick_shift*/) {}
  // A summary packet was written: its counts as read from the input and as written.
  virtual void OnSegmentClosed(const SegmentCounts& /*as_read*/,
                               const SegmentCounts& /*as_written*/) {}
  // The input `path`, read to its end, is damaged: the checker's first finding of each kind of
  // damage (its warning lines come first).
  virtual void OnInputDamaged(const std::string& /*path*/,
                              const std::vector<std::string>& /*damage*/) {}
  // A packet of `size` bytes of the current input was dropped, for `kind` (its line, where it has
  // one, comes first).
  virtual void OnPacketDropped(DropKind /*kind*/, uint16_t /*size*/) {}
  // Whether to read an input of a newer recorder release: Ignore reads it, Retry asks again,
  // Abort ends the run. Nobody to ask means Abort: going on is not ours to decide.
  virtual platform::Answer AskAboutNewerRelease(const NewerReleaseQuestion& /*question*/) {
    return platform::Answer::kAbort;
  }

 protected:
  ~MergeObserver() = default;
};
