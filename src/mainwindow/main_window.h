#pragma once

#include <QMainWindow>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "mainwindow/work/background_task.h"
#include "merge/merge_observer.h"
#include "window_model/window_model.h"

class Dialogs;
class FolderPageWidget;
class QStackedWidget;
class RecordingsPageWidget;

// The program's window: the recordings page and the folder page, drawn from the window model
// (src/window_model), which decides everything. The window forwards every event to the model,
// runs what it requests (dialogs, questions, merges, plans, repairs and batches on threads of
// their own, file deletions) and feeds back what came of it.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Every file the window reads, deletes or merges goes through `files`.
  MainWindow(Dialogs& dialogs, platform::FileSystem& files);
  ~MainWindow() override;

  // The recordings page on `files`, or the folder page on `folder`.
  void Open(const std::vector<std::string>& files);
  void ShowFolder(const std::string& folder);
  void ShowAboutBox();

  WindowModel& Model() { return model_; }
  // Work off the window's thread: a merge, the plan read whole, the files that did not load read
  // for a repair, a repair, a folder's scan or merges.
  bool IsMerging() const { return merge_.IsRunning(); }
  bool IsReadingWholePlan() const { return wholePlan_.IsRunning(); }
  bool IsLookingForRepairs() const { return repairPlanning_.IsRunning(); }
  bool IsRepairing() const { return repairing_.IsRunning(); }
  bool IsWorkingOnFolder() const { return batch_.IsRunning(); }
  RecordingsPageWidget& RecordingsWidget() const { return *recordingsPage_; }
  FolderPageWidget& FolderWidget() const { return *folderPage_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The window's thread's end of a merge and of a batch: the events go to the model.
  class MergeEvents final : public MergeObserver {
   public:
    explicit MergeEvents(MainWindow& window) : window_(window) {}
    void OnFileStarted(size_t index, const std::string& path) override;
    void OnLine(LineKind kind, const std::string& text) override;
    void OnPosition(int32_t percent) override;
    platform::Answer AskAboutNewerRelease(const NewerReleaseQuestion& question) override;

   private:
    MainWindow& window_;
  };
  class BatchEvents final : public BatchObserver {
   public:
    explicit BatchEvents(MainWindow& window) : window_(window) {}
    void OnGroupStarted(size_t index, const BatchGroup& group) override;
    void OnGroupLine(size_t index, const std::string& file, LineKind kind,
                     const std::string& text) override;
    void OnGroupProgress(size_t index, uint64_t bytes_done) override;
    platform::Answer AskAboutNewerRelease(size_t index,
                                          const NewerReleaseQuestion& question) override;
    void OnGroupFinished(size_t index, const BatchGroup& group) override;

   private:
    MainWindow& window_;
  };

  void CreateControls();
  // Runs the model's requests, and what they lead to, then draws the model.
  void Dispatch();
  void Draw();
  void Run(Request& request);
  void Run(request::StartMerge& start);
  void Run(request::ScanFolder& scan);
  void Run(request::MergeGroups& merge);
  void FitToScreen();

  Dialogs& dialogs_;
  platform::FileSystem& files_;
  WindowModel model_;
  bool closing_ = false;  // the model said it may close
  MergeEvents mergeEvents_{*this};
  BatchEvents batchEvents_{*this};

  QStackedWidget* pages_;
  RecordingsPageWidget* recordingsPage_;
  FolderPageWidget* folderPage_;

  // Last: they stop and wait for their work before the rest of the window goes.
  BackgroundTask merge_{*this};
  BackgroundTask wholePlan_{*this};
  BackgroundTask repairPlanning_{*this};
  BackgroundTask repairing_{*this};
  BackgroundTask batch_{*this};
};
