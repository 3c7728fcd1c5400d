#pragma once

#include <cstdint>

// Everything the merge engine tells the user goes through here: one line per step, warning or
// error, a position 0..100 for the current input file, the final error, the end of the run.
// The engine also accepts a null interface and then runs silently.
class ProgressInterface {
 public:
  // Position 0, forwarded; remembers when.
  virtual void Reset();
  // Appends `text` as one log line; when `logOnly` is 0 it is also the current status.
  virtual void AddMessage(const char* text, int32_t logOnly) = 0;
  virtual void ReportError(const char* text);
  // Shows the position, then lets the user interface handle what is pending.
  virtual void SetPosition(int32_t position) = 0;
  // Not failed: "Ready" and position 100. Failed: nothing.
  virtual void Finish(bool failed);

  // Forwards a changed position at once, an unchanged one only after more than 500 ms.
  void UpdatePosition(int32_t position);

  uint32_t m_lastTick = 0;
  int32_t m_lastPosition = -1;

 protected:
  // Never deleted through the interface: the caller owns the object for one run.
  ~ProgressInterface() = default;
};
