#pragma once

class StopRequest;

// While it lives, SIGINT, SIGTERM and SIGHUP ask `stop` to end the merge as a failure; a second
// such signal ends the program at once, by that signal (the staged output stays, nothing takes
// the output's name). Blocking reads are interrupted, so that a question waiting for an answer
// is no shield. A signal that was ignored when the program started stays ignored.
class InterruptSignals {
 public:
  explicit InterruptSignals(StopRequest& stop);
  ~InterruptSignals();
  InterruptSignals(const InterruptSignals&) = delete;
  InterruptSignals& operator=(const InterruptSignals&) = delete;

  // The first signal received, 0 when none.
  int Received() const;
};
