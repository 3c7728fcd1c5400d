/*
 * Runs a piece of batch work on a QThread and brings everything it reports back to the thread of
 * this object. The worker sees only QueuedObserver, which posts each event as a copy to the real
 * target. It asks the newer-release question there and waits for the answer. Once the work
 * returns, its Batch is posted behind the last event, stored for TakeResult, and Finished is
 * emitted.
 */
#include "mainwindow/batch_thread.h"

#include "mainwindow/queued_call.h"
#include "merge/stop_request.h"

// Called on the worker: hands each event over to the target on the window's thread. Copies go
// with each call, since the group that the worker reports goes on changing.
class BatchThread::QueuedObserver final : public BatchObserver {
 public:
  QueuedObserver(QObject& context, BatchObserver& target, const StopRequest& stop)
      : context_(context), target_(target), stop_(stop) {}

  void OnGroupStarted(size_t index, const BatchGroup& group) override {
    // The group is captured by value, so the target sees it as it was when the event was posted.
    PostTo(context_, [&target = target_, index, group] { target.OnGroupStarted(index, group); });
  }

  void OnGroupLine(size_t index, const std::string& file, LineKind kind,
                   const std::string& text) override {
    PostTo(context_, [&target = target_, index, file, kind, text] {
      target.OnGroupLine(index, file, kind, text);
    });
  }

  void OnGroupProgress(size_t index, uint64_t bytes_done) override {
    PostTo(context_,
           [&target = target_, index, bytes_done] { target.OnGroupProgress(index, bytes_done); });
  }

  platform::Answer AskAboutNewerRelease(size_t index,
                                        const NewerReleaseQuestion& question) override {
    return AskOnWindowThread(
        context_, stop_,
        [&target = target_, index, question] {
          return target.AskAboutNewerRelease(index, question);
        },
        platform::Answer::kAbort);
  }

  void OnGroupFinished(size_t index, const BatchGroup& group) override {
    PostTo(context_, [&target = target_, index, group] { target.OnGroupFinished(index, group); });
  }

 private:
  QObject& context_;
  BatchObserver& target_;
  const StopRequest& stop_;
};

BatchThread::BatchThread(BatchObserver& target, const StopRequest& stop, QObject* parent)
    : QObject(parent),
      target_(target),
      stop_(stop),
      queued_(std::make_unique<QueuedObserver>(*this, target, stop)) {}

BatchThread::~BatchThread() {
  // The QThread must not be destroyed while it still runs, so the destructor waits for the work to
  // end.
  if (thread_) thread_->wait();
}

void BatchThread::Start(Work work) {
  // Before the thread is replaced, any earlier work is waited for, because reset would destroy a
  // QThread that is still running.
  if (thread_) thread_->wait();
  thread_.reset(QThread::create([this, work = std::move(work)] {
    // The batch is held in a shared_ptr, so the posted call carries a pointer rather than the
    // batch itself.
    auto result = std::make_shared<Batch>(work(*queued_, stop_));
    // Queued behind the work's last event.
    PostTo(*this, [this, result] {
      result_ = std::move(*result);
      emit Finished();
    });
  }));
  thread_->start();
}

bool BatchThread::IsRunning() const {
  // False before the first Start, as well as after the work has ended.
  return thread_ && thread_->isRunning();
}
