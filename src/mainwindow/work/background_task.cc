#include "mainwindow/work/background_task.h"

#include <QThread>
#include <utility>

BackgroundTask::BackgroundTask(QObject& context) : context_(context) {}

BackgroundTask::~BackgroundTask() {
  Stop();
}

void BackgroundTask::Start(std::function<void(const StopRequest& stop)> work,
                           std::function<void()> finished) {
  Stop();
  stop_ = std::make_unique<StopRequest>();
  thread_ = QThread::create([work = std::move(work), stop = stop_.get()] { work(*stop); });
  const uint64_t run = ++runs_;
  QObject::connect(thread_, &QThread::finished, &context_,
                   [this, run, finished = std::move(finished)] {
                     // A run stopped since has been waited for and deleted already.
                     if (run != runs_ || thread_ == nullptr) return;
                     delete thread_;
                     thread_ = nullptr;
                     finished();
                   });
  thread_->start();
}

void BackgroundTask::AskToStop() {
  if (thread_ != nullptr) stop_->Request(StopReason::kStoppedByUser);
}

// Waits for the work to end: it ends at its next block once asked.
void BackgroundTask::Stop() {
  if (thread_ == nullptr) return;
  stop_->Request(StopReason::kStoppedByUser);
  thread_->wait();
  delete thread_;
  thread_ = nullptr;
}
