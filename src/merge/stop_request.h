#pragma once

#include <atomic>

// Why a running merge is asked to stop.
enum class StopReason : int {
  kNone = 0,
  kInterrupted,    // a signal (the command-line tool)
  kStoppedByUser,  // the window's Stop
  kLogFailed,      // the caller's activity log can no longer be written
  kReportFailed,   // the caller can no longer show the merge's messages to anyone
};

// Asks a running merge to stop: the run ends as a failure at the next packet, with its trailer.
// Request() may be called from a signal handler or another thread.
class StopRequest {
 public:
  void Request(StopReason reason) noexcept {
    reason_.store(static_cast<int>(reason), std::memory_order_relaxed);
  }
  StopReason Reason() const noexcept {
    return static_cast<StopReason>(reason_.load(std::memory_order_relaxed));
  }
  bool Requested() const noexcept { return Reason() != StopReason::kNone; }

 private:
  static_assert(std::atomic<int>::is_always_lock_free, "a signal handler must be able to set it");
  std::atomic<int> reason_{0};
};
