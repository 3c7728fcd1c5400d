#pragma once

#include <QObject>

#include "batch/batch.h"
#include "merge/merge_observer.h"

class StopRequest;

// What a merge or a batch reports from its worker thread (a BackgroundTask), handed over to a
// target on the window's thread, in order, by queued calls (work/queued_call.h). The newer-release
// question is asked there while the worker waits for the answer, or until `stop` is asked.
// Calls still queued when `context` goes are dropped.

class QueuedMergeObserver final : public MergeObserver {
 public:
  QueuedMergeObserver(QObject& context, MergeObserver& target, const StopRequest& stop)
      : context_(context), target_(target), stop_(stop) {}

  void OnFileStarted(size_t index, const std::string& path) override;
  void OnLine(LineKind kind, const std::string& text) override;
  void OnPosition(int32_t percent) override;
  platform::Answer AskAboutNewerRelease(const NewerReleaseQuestion& question) override;

 private:
  QObject& context_;
  MergeObserver& target_;
  const StopRequest& stop_;
};

class QueuedBatchObserver final : public BatchObserver {
 public:
  QueuedBatchObserver(QObject& context, BatchObserver& target, const StopRequest& stop)
      : context_(context), target_(target), stop_(stop) {}

  // Copies go with each call, since the group the worker reports goes on changing.
  void OnGroupStarted(size_t index, const BatchGroup& group) override;
  void OnGroupLine(size_t index, const std::string& file, LineKind kind,
                   const std::string& text) override;
  void OnGroupProgress(size_t index, uint64_t bytes_done) override;
  platform::Answer AskAboutNewerRelease(size_t index,
                                        const NewerReleaseQuestion& question) override;
  void OnGroupFinished(size_t index, const BatchGroup& group) override;

 private:
  QObject& context_;
  BatchObserver& target_;
  const StopRequest& stop_;
};
