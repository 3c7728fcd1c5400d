#pragma once

#include <QObject>
#include <QThread>
#include <memory>
#include <string>
#include <vector>

#include "merge/merge_engine.h"
#include "merge/merge_observer.h"
#include "platform/file_system.h"
#include "recording/channel_selection.h"

class StopRequest;

// One merge as the window hands it over: copies, so that the worker shares nothing with the
// window while it runs.
struct MergeJob {
  std::string output;
  std::vector<std::string> files;  // merge order
  ChannelSelection selection;
  // What the window showed, in merge order: a file changed since fails the run (empty: not
  // checked).
  std::vector<platform::FileIdentity> loaded;
};

// Runs one merge on a thread of its own, so that the window goes on handling its events. What
// the merge reports reaches `observer` on this object's thread (the window's), in order, by
// queued calls; `report` is filled there just before the error line that it explains. The
// newer-release question is asked there too, while the merge waits for the answer.
class MergeThread : public QObject {
  Q_OBJECT

 public:
  MergeThread(MergeJob job, MergeObserver& observer, MergeReport& report, const StopRequest& stop,
              QObject* parent = nullptr);
  // Waits for the merge: whoever destroys this while it runs must have asked it to stop.
  ~MergeThread() override;

  void Start();
  bool IsRunning() const;

 signals:
  // After every event of the run has reached the observer.
  void Finished(bool merged);

 private:
  class QueuedObserver;

  MergeJob job_;
  MergeObserver& observer_;
  MergeReport& report_;
  const StopRequest& stop_;
  std::unique_ptr<QThread> thread_;
};
