#pragma once

#include "platform/interrupts.h"

class StopRequest;

// While it lives, an interrupt (SIGINT, SIGTERM or SIGHUP; on Windows Ctrl+C, Ctrl+Break or the
// console closing) asks `stop` to end the merge as a failure; a second ends the program at once
// (the staged output stays, nothing takes the output's name). See platform::InterruptScope.
class InterruptSignals {
 public:
  explicit InterruptSignals(StopRequest& stop);
  InterruptSignals(const InterruptSignals&) = delete;
  InterruptSignals& operator=(const InterruptSignals&) = delete;

  // The first interrupt received, 0 when none.
  platform::Interrupt Received() const { return scope_.Received(); }

 private:
  platform::InterruptScope scope_;
};
