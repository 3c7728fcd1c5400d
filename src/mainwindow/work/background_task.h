#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

#include "merge/stop_request.h"

class QThread;

// One piece of long work at a time on a thread of its own (a merge, a batch, reading a plan,
// a repair), so that the window goes on handling its events; what it found is taken on the
// window's thread once it ends. AskToStop() asks the work to end early and still reports its
// end; a newer start, Stop() and the end of this object ask it to stop and wait for it, and its
// end is then not reported.
class BackgroundTask {
 public:
  // `context` lives on the window's thread: the end of the work is handled there.
  explicit BackgroundTask(QObject& context);
  ~BackgroundTask();
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  // Runs `work` on the worker; `finished` then runs on the window's thread. The work reaches the
  // window only through what both lambdas share (a shared_ptr the caller gives both), and through
  // queued calls (work/queued_call.h), which reach it before `finished` does.
  void Start(std::function<void(const StopRequest& stop)> work, std::function<void()> finished);
  void AskToStop();
  void Stop();
  bool IsRunning() const { return thread_ != nullptr; }

 private:
  QObject& context_;
  QThread* thread_ = nullptr;
  std::unique_ptr<StopRequest> stop_;
  uint64_t runs_ = 0;  // tells the run that ended from one stopped before
};
