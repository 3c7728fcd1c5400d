#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

#include "batch/batch.h"

class StopRequest;

// Runs the batch's work (the scan, the merges) on a thread of its own, so that the window goes on
// handling its events, as the window's own merge does (mainwindow/merge_thread.h). What the work
// reports through Observer() reaches `target` on this object's thread (the window's), in order,
// by queued calls; the newer-release question is asked there while the work waits.
class BatchThread : public QObject {
  Q_OBJECT

 public:
  // Work to run: it reports through `observer` and ends early once `stop` is asked.
  using Work = std::function<Batch(BatchObserver& observer, const StopRequest& stop)>;

  BatchThread(BatchObserver& target, const StopRequest& stop, QObject* parent = nullptr);
  // Waits for the work: whoever destroys this while it runs must have asked it to stop.
  ~BatchThread() override;

  // Runs `work` on the worker, with this thread's observer and stop request; one piece of work at
  // a time.
  void Start(Work work);
  bool IsRunning() const;
  // The batch as the last work left it, once Finished has been emitted.
  Batch TakeResult() { return std::move(result_); }

 signals:
  // After every event of the work has reached the target.
  void Finished();

 private:
  class QueuedObserver;

  BatchObserver& target_;
  const StopRequest& stop_;
  std::unique_ptr<QueuedObserver> queued_;
  std::unique_ptr<QThread> thread_;
  Batch result_;
};
