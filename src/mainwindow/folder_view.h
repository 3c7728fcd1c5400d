#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch.h"

class BatchTable;
class BatchThread;
class Dialogs;
class QLabel;
class QModelIndex;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class StopRequest;

// The folder view's controls, by which tests and tools find them.
inline constexpr char kFolderGroups[] = "groups";
inline constexpr char kFolderMergeButton[] = "mergeChecked";
inline constexpr char kFolderStopButton[] = "stop";
inline constexpr char kFolderCloseButton[] = "close";
inline constexpr char kFolderLog[] = "log";
inline constexpr char kFolderProgress[] = "progress";
inline constexpr char kFolderStatus[] = "status";

// "Merge a folder": the groups of a folder's recordings (the batch layer's sessions) in a table,
// each with a check box, and the checked ones merged one after the other with one progress bar
// and one log. The scan and the merges run on a worker thread. Opening a group (double-click or
// Enter) shows its recordings in the main window.
class FolderView : public QDialog, private BatchObserver {
  Q_OBJECT

 public:
  // Starts scanning `folder` (its path's bytes) at once.
  FolderView(std::string folder, Dialogs& dialogs, QWidget* parent = nullptr);
  ~FolderView() override;

  bool IsBusy() const { return stage_ != Stage::kIdle; }
  BatchTable& Table() const { return *table_; }

  void MergeChecked();
  void Stop();
  // Shows the group in `row` in the main window, as if its recordings had been chosen there.
  void OpenGroup(int row);

 signals:
  // The scan or the merges have ended and the view shows how.
  void WorkEnded();

 public slots:
  // While groups are merged, asks whether to stop them; the view closes once they have.
  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Stage { kScanning, kIdle, kMerging };

  void CreateControls();
  void Scan();
  void OnScanned();
  void OnMerged();
  // Starts `work` on a new worker with a new stop request.
  void StartWork(std::function<Batch(BatchObserver&, const StopRequest&)> work,
                 void (FolderView::*ended)());
  void ShowStage(Stage stage);
  void AddLogLine(const QString& line);
  void ShowProgress();
  bool AskToStop();

  // The merges' events, on the window's thread; `index` is the group's place in the run.
  void OnGroupStarted(size_t index, const BatchGroup& group) override;
  void OnGroupLine(size_t index, const std::string& file, LineKind kind,
                   const std::string& text) override;
  void OnGroupProgress(size_t index, uint64_t bytes_done) override;
  platform::Answer AskAboutNewerRelease(size_t index,
                                        const NewerReleaseQuestion& question) override;
  void OnGroupFinished(size_t index, const BatchGroup& group) override;

  const std::string folder_;
  Dialogs& dialogs_;
  Stage stage_ = Stage::kScanning;
  bool closeWhenDone_ = false;
  bool askingToStop_ = false;
  std::unique_ptr<StopRequest> stop_;
  std::unique_ptr<BatchThread> thread_;

  // The run: each group's row in the table, and the bytes behind its merge.
  std::vector<int> runRows_;
  uint64_t runBytes_ = 0;
  uint64_t finishedBytes_ = 0;
  std::map<size_t, uint64_t> runningBytes_;
  size_t started_ = 0;
  std::map<GroupState, size_t> ended_;

  BatchTable* table_;
  QTableView* groups_;
  QLabel* folderLabel_;
  QPlainTextEdit* log_;
  QProgressBar* progress_;
  QLabel* status_;
  QPushButton* mergeButton_;
  QPushButton* stopButton_;
  QPushButton* closeButton_;
};

// Asks for a folder and shows its groups in a folder view, over `parent`.
void ChooseAndShowFolder(QWidget* parent, Dialogs& dialogs);
// Shows the groups of `folder` in a folder view until it is closed.
void ShowFolder(const std::string& folder, Dialogs& dialogs, QWidget* parent = nullptr);
