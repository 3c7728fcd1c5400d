#include "mainwindow/merge_thread.h"

#include "mainwindow/queued_call.h"
#include "merge/stop_request.h"

// Lives on the worker: hands each event over to the observer on the window's thread.
class MergeThread::QueuedObserver final : public MergeObserver {
 public:
  QueuedObserver(QObject& context, MergeObserver& target, MergeReport& targetReport,
                 const MergeReport& workerReport, const StopRequest& stop)
      : context_(context),
        target_(target),
        targetReport_(targetReport),
        workerReport_(workerReport),
        stop_(stop) {}

  void OnFileStarted(size_t index, const std::string& path) override {
    Post([&target = target_, index, path] { target.OnFileStarted(index, path); });
  }

  void OnLine(LineKind kind, const std::string& text) override {
    // The engine fills its report just before its error line; a copy goes with the line.
    if (kind == LineKind::kError) {
      Post([&target = target_, &targetReport = targetReport_, text, report = workerReport_] {
        targetReport = report;
        target.OnLine(LineKind::kError, text);
      });
      return;
    }
    Post([&target = target_, kind, text] { target.OnLine(kind, text); });
  }

  void OnPosition(int32_t percent) override {
    Post([&target = target_, percent] { target.OnPosition(percent); });
  }

  void OnSegmentStarted(uint32_t tickShift) override {
    Post([&target = target_, tickShift] { target.OnSegmentStarted(tickShift); });
  }

  void OnSegmentClosed(const SegmentCounts& asRead, const SegmentCounts& asWritten) override {
    Post([&target = target_, asRead, asWritten] { target.OnSegmentClosed(asRead, asWritten); });
  }

  platform::Answer AskAboutNewerRelease(const NewerReleaseQuestion& question) override {
    return AskOnWindowThread(
        context_, stop_,
        [&target = target_, question] { return target.AskAboutNewerRelease(question); },
        platform::Answer::kAbort);
  }

 private:
  // The calls outlive this object, which goes with the run: they hold only what lives on the
  // window's side.
  template <typename Call>
  void Post(Call call) {
    PostTo(context_, std::move(call));
  }

  QObject& context_;
  MergeObserver& target_;
  MergeReport& targetReport_;
  const MergeReport& workerReport_;
  const StopRequest& stop_;
};

MergeThread::MergeThread(MergeJob job, MergeObserver& observer, MergeReport& report,
                         const StopRequest& stop, QObject* parent)
    : QObject(parent), job_(std::move(job)), observer_(observer), report_(report), stop_(stop) {}

MergeThread::~MergeThread() {
  if (thread_) thread_->wait();
}

void MergeThread::Start() {
  thread_.reset(QThread::create([this] {
    MergeReport workerReport;
    QueuedObserver queued(*this, observer_, report_, workerReport, stop_);
    const bool merged = MergeRecordings(
        job_.output, job_.files, job_.selection,
        MergeOptions{.report = &workerReport,
                     .observer = &queued,
                     .expected_inputs = job_.loaded.empty() ? nullptr : &job_.loaded,
                     .stop = &stop_});
    // Queued behind the run's last event, with the run's report (a successful run has no error
    // line to bring it).
    QMetaObject::invokeMethod(
        this,
        [this, merged, workerReport] {
          report_ = workerReport;
          emit Finished(merged);
        },
        Qt::QueuedConnection);
  }));
  thread_->start();
}

bool MergeThread::IsRunning() const {
  return thread_ && thread_->isRunning();
}
