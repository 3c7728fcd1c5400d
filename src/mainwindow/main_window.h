#pragma once

#include <QDialog>
#include <QIcon>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/background_task.h"
#include "merge/merge_engine.h"
#include "merge/stop_request.h"
#include "plan/merge_plan.h"
#include "recording/channel_selection.h"
#include "recording/recording_set.h"
#include "repair/repair.h"

class ChannelList;
class CheckList;
class DetailsView;
class MergeThread;
class ProgressWidgets;
class WindowProgress;
class LoadedRecording;
class Dialogs;
class OutputName;
class RecordingList;
class StatusLine;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The main window: lists the chosen recordings in merge order, shows the details of the
// selected one and the channels that will be merged, holds the output file name, and runs the
// one merge a window performs, with its progress and activity log.

class MainWindow : public QDialog {
  Q_OBJECT

 public:
  // Loads the recordings of `fileList` and rewrites it to hold the loaded ones in merge order;
  // the window keeps the pointer and hands the list to the merge.
  MainWindow(std::vector<std::string>* fileList, Dialogs& dialogs);
  ~MainWindow() override;

  void OnMerge();
  bool IsMerging() const { return stage_ == Stage::kMerging; }
  void ShowAboutBox();
  // During a merge: asks whether to stop it, and on Yes ends the run as a failure; with
  // `thenClose`, the window closes once the merge has stopped.
  void AskToStopMerge(bool thenClose = false);

  // Says in the status line what stands in the way of a merge (the output name, too few
  // recordings) and lets Merge be pressed only when nothing does.
  void CheckOutputFile();

  // The loaded recordings' paths in merge order, the recordings and the channel selection.
  const std::vector<std::string>& Files() const { return *fileList_; }
  const std::vector<std::unique_ptr<LoadedRecording>>& Recordings() const { return recordings_; }
  const ChannelSelection& Selection() const { return channelSelection_; }
  // Whether the plan of the recordings is still being read whole (what the merge will drop, the
  // damage in the inputs), off the window's thread; until then the plan is of their headers.
  bool IsReadingWholePlan() const { return wholePlanReading_.IsRunning(); }
  // Whether the files that did not load are being read whole to find those cut short, and
  // whether a repaired copy of one is being written; both off the window's thread.
  bool IsLookingForRepairs() const { return repairPlanning_.IsRunning(); }
  bool IsRepairing() const { return repairing_.IsRunning(); }

 signals:
  // The merge has ended and the window shows how.
  void MergeEnded(bool merged);

 public slots:
  // Ends the window, except while a merge runs: the merge owns the window until it returns.
  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // What the plan says before the merge: the channels with their reasons, and the checks.
  void ShowPlan();
  // Reads the plan of the loaded recordings whole on a thread of its own, then takes it in
  // place of the plan of their headers; a newer set of recordings stops the reading first.
  void ReadWholePlanInTheBackground();
  // The controls and their layout (main_window_controls.cc).
  void CreateControls();
  // The laid-out size as the starting size, as far as the screen has room.
  void FitToScreen();
  void OnInitDialog();
  // Loads the recordings of fileList_, orders them and derives the rest as at start-up;
  // fileList_ then holds the loaded ones in merge order.
  void LoadRecordings();
  void OnAddRecordings();
  void OnRemoveRecording();
  void AddFiles(const std::vector<std::string>& paths);
  void OnRecordingSelChange();
  void OnBrowseOutputFile();
  void OnOutputFileChange();
  // Starts the merge of the loaded recordings into `outputPath` on its own thread.
  void StartMerge(const std::string& outputPath);
  void OnMergeEnded(bool merged);
  // After a failure: what the merge left, and the way to a new try with the same recordings.
  void ShowWhatWasLeft();
  void OnDeletePartialOutput();
  void OnTryAgain();
  // The offer to repair a file that did not load because it was cut short
  // (main_window_repair.cc): found by reading the failed files whole off the window's thread,
  // shown on their rows, and carried out on a thread of its own.
  void PlanRepairsInTheBackground();
  void ShowRepairOffers();
  void UpdateRepairButton();
  // How many of the failed files are cut short and can be repaired.
  size_t CutShortCount() const;
  // The repair plan of the failed file on `row` when it can be repaired, else null.
  const RepairPlan* RepairableAt(int row) const;
  void OnRepairCopy();
  void OnRepairEnded(const std::string& path, const std::string& output,
                     const RepairResult& result);
  void AddLogLine(const QString& line);
  // The chosen files as the list shows them: the loaded recordings in merge order, then the
  // files that did not load.
  std::vector<std::string> ChosenFiles() const;
  // Where the merge would write: the output name, a relative one beside the earliest recording.
  std::string OutputPath() const;

  std::vector<std::string>* fileList_;
  ChannelSelection channelSelection_;
  std::vector<std::unique_ptr<LoadedRecording>> recordings_;
  std::vector<LoadFailure> failures_;  // chosen files that did not load; they block the merge
  QIcon icon_;
  Dialogs& dialogs_;
  MergePlan plan_;                          // of the loaded recordings: channel reasons and checks
  BackgroundTask wholePlanReading_{*this};  // drops and damage: a read of every byte
  std::vector<RepairPlan> repairPlans_;     // of failures_, one each, once read; else empty
  BackgroundTask repairPlanning_{*this};
  BackgroundTask repairing_{*this};
  std::string repairingPath_;  // the failed file whose repaired copy is being written
  // A window merges once.
  enum class Stage { kChoosing, kMerging, kFinished };
  Stage stage_ = Stage::kChoosing;
  std::unique_ptr<StopRequest> stop_;  // one for each run
  bool askingToStop_ = false;
  bool closeWhenStopped_ = false;
  // The running or finished merge, and what shows it.
  std::string mergeOutput_;
  MergeReport mergeReport_;
  std::unique_ptr<ProgressWidgets> progressView_;
  std::unique_ptr<WindowProgress> windowProgress_;
  std::unique_ptr<MergeThread> mergeThread_;

  // The controls, found by tests and tools through their names (mainwindow/control_names.h).
  RecordingList* recordingList_;
  DetailsView* infoText_;
  QPlainTextEdit* log_;
  StatusLine* status_;
  QProgressBar* progress_;
  QLabel* progressFile_;  // beside the bar: which file of how many
  QPushButton* mergeButton_;
  QPushButton* closeButton_;
  QLineEdit* outputFile_;
  ChannelList* channelList_;
  CheckList* checkList_;
  // Above the lists and the details; the log takes the place of the channels and details.
  QLabel* channelsHeading_;
  QLabel* detailsHeading_;
  QPushButton* browseButton_;
  QPushButton* stopButton_;
  QPushButton* addButton_;
  QPushButton* removeButton_;
  QPushButton* repairButton_;
  QPushButton* deletePartialButton_;
  QPushButton* tryAgainButton_;
  QPushButton* folderButton_;
  std::unique_ptr<OutputName> outputName_;
};
