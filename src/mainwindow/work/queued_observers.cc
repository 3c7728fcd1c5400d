/*
 * Each report of a merge or batch worker reaches its target on the window's thread as a call
 * posted to `context_`, so the target runs only there and in the order reported. Values are copied
 * into each call while the target is captured by reference, so it must outlive any call still
 * queued. Only the newer-release question holds up the worker, which waits in AskOnWindowThread
 * until the window answers or `stop_` is asked.
 */
#include "mainwindow/work/queued_observers.h"

#include "mainwindow/work/queued_call.h"
#include "merge/stop_request.h"

void QueuedMergeObserver::OnFileStarted(size_t index, const std::string& path) {
  // `path` is copied into the call because the worker's string may have changed or be gone by the
  // time the window's thread runs it.
  PostTo(context_, [&target = target_, index, path] { target.OnFileStarted(index, path); });
}

void QueuedMergeObserver::OnLine(LineKind kind, const std::string& text) {
  PostTo(context_, [&target = target_, kind, text] { target.OnLine(kind, text); });
}

void QueuedMergeObserver::OnPosition(int32_t percent) {
  PostTo(context_, [&target = target_, percent] { target.OnPosition(percent); });
}

// kAbort is the answer when a stop cuts the question short; the merge engine then checks the stop
// and ends the run as stopped.
platform::Answer QueuedMergeObserver::AskAboutNewerRelease(const NewerReleaseQuestion& question) {
  return AskOnWindowThread(
      context_, stop_,
      [&target = target_, question] { return target.AskAboutNewerRelease(question); },
      platform::Answer::kAbort);
}

void QueuedBatchObserver::OnGroupStarted(size_t index, const BatchGroup& group) {
  PostTo(context_, [&target = target_, index, group] { target.OnGroupStarted(index, group); });
}

void QueuedBatchObserver::OnGroupLine(size_t index, const std::string& file, LineKind kind,
                                      const std::string& text) {
  PostTo(context_, [&target = target_, index, file, kind, text] {
    target.OnGroupLine(index, file, kind, text);
  });
}

void QueuedBatchObserver::OnGroupProgress(size_t index, uint64_t bytes_done) {
  PostTo(context_,
         [&target = target_, index, bytes_done] { target.OnGroupProgress(index, bytes_done); });
}

platform::Answer QueuedBatchObserver::AskAboutNewerRelease(size_t index,
                                                           const NewerReleaseQuestion& question) {
  return AskOnWindowThread(
      context_, stop_,
      [&target = target_, index, question] { return target.AskAboutNewerRelease(index, question); },
      platform::Answer::kAbort);
}

void QueuedBatchObserver::OnGroupFinished(size_t index, const BatchGroup& group) {
  PostTo(context_, [&target = target_, index, group] { target.OnGroupFinished(index, group); });
}
