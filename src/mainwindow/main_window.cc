#include "mainwindow/main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "mainwindow/about_box.h"
#include "mainwindow/channel_list.h"
#include "mainwindow/check_list.h"
#include "mainwindow/control_names.h"
#include "mainwindow/details_view.h"
#include "mainwindow/dialogs.h"
#include "mainwindow/merge_thread.h"
#include "mainwindow/output_name.h"
#include "mainwindow/path_bytes.h"
#include "mainwindow/program_icon.h"
#include "mainwindow/progress_view.h"
#include "mainwindow/recording_list.h"
#include "mainwindow/repair_texts.h"
#include "mainwindow/selected_files.h"
#include "mainwindow/status_line.h"
#include "mainwindow/text_conversion.h"
#include "mainwindow/window_progress.h"
#include "mainwindow/window_recordings.h"
#include "mainwindow/window_texts.h"
#include "merge/default_output_path.h"
#include "merge/merge_engine.h"
#include "merge/merge_setup.h"
#include "merge/output_name.h"
#include "platform/file_system.h"
#include "recording/loaded_recording.h"
#include "recording/recording_details.h"
#include "recording/recording_set.h"

MainWindow::MainWindow(std::vector<std::string>* fileList, Dialogs& dialogs)
    : QDialog(nullptr),
      fileList_(fileList),
      icon_(ProgramIcon()),
      dialogs_(dialogs),
      stop_(std::make_unique<StopRequest>()) {
  for (std::string& path : *fileList_) path = AbsoluteFile(path);
  CreateControls();
  OnInitDialog();
}

MainWindow::~MainWindow() {
  // A window that goes while its merge runs (the program is ending) stops it and waits.
  if (mergeThread_ && mergeThread_->IsRunning()) stop_->Request(StopReason::kStoppedByUser);
  mergeThread_.reset();
}

void MainWindow::ReadWholePlanInTheBackground() {
  wholePlanReading_.Stop();
  if (recordings_.size() < kMinimumRecordings) return;
  auto plan = std::make_shared<MergePlan>();
  wholePlanReading_.Start(
      [paths = *fileList_, plan](const StopRequest& stop) { *plan = ReadWholePlan(paths, stop); },
      [this, plan] {
        plan_ = std::move(*plan);
        ShowPlan();
        CheckOutputFile();
      });
}

void MainWindow::OnInitDialog() {
  setWindowIcon(icon_);
  LoadRecordings();
}

std::vector<std::string> MainWindow::ChosenFiles() const {
  std::vector<std::string> files = *fileList_;
  for (const LoadFailure& failure : failures_) files.push_back(failure.path);
  return files;
}

void MainWindow::LoadRecordings() {
  WindowRecordings loaded = LoadForWindow(ChosenFiles());
  recordings_ = std::move(loaded.recordings);
  failures_ = loaded.failures;
  repairPlans_.clear();  // read again for these failures
  channelSelection_ = std::move(loaded.selection);
  plan_ = std::move(loaded.plan);

  ShowPlan();
  recordingList_->clear();
  fileList_->clear();
  for (const auto& recording : recordings_) {
    recordingList_->AddPath(FromPath(recording->FilePath()));
    fileList_->push_back(recording->FilePath());
  }
  for (const LoadFailure& failure : failures_)
    recordingList_->AddFailure(FromPath(failure.path), FromPath(failure.error_text));
  if (!recordings_.empty()) outputName_->Propose(FreeOutputPath(recordings_.front()->FilePath()));
  CheckOutputFile();
  infoText_->setText(LoadFailureText(loaded.failures, recordings_.size()));
  infoText_->SetLineTips({});
  ReadWholePlanInTheBackground();
  PlanRepairsInTheBackground();
  UpdateRepairButton();
}

void MainWindow::OnAddRecordings() {
  const FileChoice choice =
      dialogs_.ChooseFilesToMerge(this, QStringLiteral("KorMerge - Select file(s) to add"));
  if (!choice.accepted) return;
  std::vector<std::string> paths;
  for (const QString& path : choice.paths) paths.push_back(PathBytes(path));
  AddFiles(paths);
}

void MainWindow::AddFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> chosen = ChosenFiles();
  for (const std::string& path : paths) AddDistinctFile(chosen, AbsoluteFile(path));
  *fileList_ = std::move(chosen);
  failures_.clear();
  LoadRecordings();
}

void MainWindow::OnRemoveRecording() {
  const int row = recordingList_->currentRow();
  std::vector<std::string> chosen = ChosenFiles();
  if (row < 0 || size_t(row) >= chosen.size()) return;
  chosen.erase(chosen.begin() + row);
  *fileList_ = std::move(chosen);
  failures_.clear();
  LoadRecordings();
  // The focus stays in the list, on the row that took the removed one's place.
  if (recordingList_->count() > 0)
    recordingList_->setCurrentRow(std::min(row, recordingList_->count() - 1));
  recordingList_->setFocus();
}

std::string MainWindow::OutputPath() const {
  return ResolveOutputPath(outputName_->Bytes(),
                           recordings_.empty() ? std::string() : recordings_.front()->FilePath());
}

void MainWindow::ShowPlan() {
  channelList_->Show(channelSelection_, plan_);
  checkList_->ShowPlan(plan_);
}

void MainWindow::CheckOutputFile() {
  // During and after the merge the status line is the merge's.
  if (stage_ != Stage::kChoosing) return;
  const std::string output = OutputPath();
  outputFile_->setToolTip(FromPath(output));
  const OutputVerdict verdict = CheckOutputName(output, *fileList_, platform::DefaultFileSystem());
  const bool allLoaded = failures_.empty();
  const bool enough = recordings_.size() >= kMinimumRecordings;
  // What stands in the way; else where the merged recording goes. The checks have a list.
  // A repair that runs reports into the log when it ends: never in the middle of a merge's.
  const bool ready = allLoaded && enough && verdict.Usable() && !IsRepairing();
  const size_t cutShort = CutShortCount();
  status_->Show(IsRepairing()  ? RepairingStatusText(repairingPath_)
                : cutShort > 0 ? CutShortStatusText(failures_.size(), cutShort)
                : !allLoaded   ? NotLoadedStatusText(failures_.size())
                : !enough      ? TooFewRecordingsText()
                : !ready       ? OutputStatusText(verdict)
                               : OutputPlaceText(outputName_->Bytes(), output));
  mergeButton_->setEnabled(ready);
}

void MainWindow::OnRecordingSelChange() {
  infoText_->SetLineTips({});
  const QList<QListWidgetItem*> selected = recordingList_->selectedItems();
  removeButton_->setEnabled(!selected.isEmpty() && stage_ == Stage::kChoosing);
  UpdateRepairButton();
  if (selected.isEmpty()) {
    infoText_->setText(
        QStringLiteral("Select one of the files in the list above to display recording info"));
    return;
  }
  const size_t row = size_t(recordingList_->row(selected.front()));
  if (row >= recordings_.size()) {
    const LoadFailure& failure = failures_.at(row - recordings_.size());
    const RepairPlan* repair = RepairableAt(int(row));
    infoText_->setText(
        repair ? NotLoadedDetailsText(failure,
                                      CutShortExplanation(*repair, RepairedCopyPath(failure.path)))
               : NotLoadedDetailsText(failure));
    return;
  }
  const LoadedRecording& recording = *recordings_.at(row);
  infoText_->setText(FromRecordingText(RecordingDetailsText(recording, channelSelection_, "\r\n")));
  // Why a channel is not merged, on its line: the channel lines follow the heading lines.
  QStringList tips(kDetailsHeadingLines);
  for (size_t i = 0; i < recording.ChannelCount(); ++i)
    tips << FromPath(ChannelReason(plan_, recording.Channel(i).name()));
  infoText_->SetLineTips(tips);
}

void MainWindow::OnBrowseOutputFile() {
  if (std::optional<QString> chosen = dialogs_.ChooseOutputFile(this, outputFile_->text())) {
    outputName_->Choose(PathBytes(*chosen));
    CheckOutputFile();
  }
}

void MainWindow::OnOutputFileChange() {
  CheckOutputFile();
}

void MainWindow::OnMerge() {
  if (stage_ != Stage::kChoosing) return;
  // The name may have been taken, or its folder removed, since it was last checked.
  CheckOutputFile();
  if (!mergeButton_->isEnabled()) return;
  if (plan_.Has(check_kind::kMixedSubjects) &&
      !dialogs_.AskYesNo(this, MixedSubjectsQuestion(recordings_))) {
    return;
  }
  if ((plan_.Has(check_kind::kOverlap) || plan_.Has(check_kind::kDuplicate)) &&
      !dialogs_.AskYesNo(this, OverlapQuestion(plan_))) {
    return;
  }
  // The merge reads every byte itself, and says what the whole plan would have said.
  wholePlanReading_.Stop();
  const std::string outputPath = OutputPath();
  browseButton_->setEnabled(false);
  channelList_->hide();
  infoText_->hide();
  channelsHeading_->hide();
  detailsHeading_->hide();
  status_->Show(QString());
  status_->setToolTip(QString());
  status_->show();
  progress_->show();
  progressFile_->setText(QString());
  progressFile_->show();
  log_->show();
  mergeButton_->setEnabled(false);
  closeButton_->setEnabled(false);
  recordingList_->setEnabled(false);
  addButton_->setEnabled(false);
  removeButton_->setEnabled(false);
  folderButton_->setEnabled(false);
  repairButton_->hide();
  outputFile_->setEnabled(false);
  stopButton_->show();
  // The focus leaves the controls the merge disables for the one that still acts.
  stopButton_->setFocus();
  StartMerge(outputPath);
}

void MainWindow::StartMerge(const std::string& outputPath) {
  mergeOutput_ = outputPath;
  progressView_ = std::make_unique<ProgressWidgets>(*log_, *status_, *progress_, *progressFile_);
  // What the plan found goes first, so that the log keeps it.
  for (const QString& line : CheckLines(plan_)) progressView_->AddLogLine(line);
  std::vector<uint64_t> sizes;
  for (const auto& recording : recordings_) sizes.push_back(recording->FileSize());
  windowProgress_ = std::make_unique<WindowProgress>(
      *progressView_, std::move(sizes), &mergeReport_,
      [this](const NewerReleaseQuestion& question) {
        return dialogs_.AskAbortRetryIgnore(this, FromPath(question.text));
      });
  // The recordings shown are the ones merged: a file changed since it was loaded fails the run.
  MergeJob job{outputPath, *fileList_, channelSelection_, {}};
  for (const auto& recording : recordings_) job.loaded.push_back(recording->Identity());
  stop_ = std::make_unique<StopRequest>();
  mergeThread_ =
      std::make_unique<MergeThread>(std::move(job), *windowProgress_, mergeReport_, *stop_);
  connect(mergeThread_.get(), &MergeThread::Finished, this, &MainWindow::OnMergeEnded);
  stage_ = Stage::kMerging;
  mergeThread_->Start();
}

void MainWindow::OnMergeEnded(bool merged) {
  stage_ = Stage::kFinished;
  if (merged) {
    closeButton_->setText(QStringLiteral("&Finish"));
    for (const QString& line : MergedLogLines(mergeOutput_, plan_, mergeReport_))
      progressView_->AddLogLine(line);
    progressView_->SetStatus(MergedStatusText(mergeOutput_));
  } else {
    ShowWhatWasLeft();
  }
  stopButton_->hide();
  progress_->hide();
  progressFile_->hide();
  closeButton_->setEnabled(true);
  tryAgainButton_->setVisible(!merged);
  // Enter now presses Finish (or Close), which ends the window.
  closeButton_->setFocus();
  emit MergeEnded(merged);
  if (closeWhenStopped_) QDialog::done(QDialog::Rejected);
}

void MainWindow::ShowWhatWasLeft() {
  const std::string& partial = mergeReport_.partial_output;
  const QString text = partial.empty() ? NoOutputLeftText() : PartialOutputText(partial);
  if (!partial.empty()) progressView_->AddLogLine(text);
  // The log ends as a failed run's log always has; the status says what a person must know.
  windowProgress_->AddLine(QStringLiteral("FAILED!"), LineKind::kError);
  progressView_->SetStatus(text);
  status_->setToolTip(text);
  deletePartialButton_->setVisible(!partial.empty());
}

void MainWindow::OnDeletePartialOutput() {
  const std::string partial = mergeReport_.partial_output;
  if (partial.empty() || !dialogs_.AskYesNo(this, DeletePartialQuestion(partial))) return;
  const QString text =
      ::unlink(partial.c_str()) == 0 ? DeletedText(partial) : NotDeletedText(partial, errno);
  if (text == DeletedText(partial)) {
    mergeReport_.partial_output.clear();
    deletePartialButton_->hide();
  }
  progressView_->AddLogLine(text);
  progressView_->SetStatus(text);
  status_->setToolTip(text);
}

void MainWindow::OnTryAgain() {
  if (stage_ != Stage::kFinished) return;
  mergeThread_.reset();
  windowProgress_.reset();
  progressView_.reset();
  mergeReport_ = {};
  stage_ = Stage::kChoosing;
  log_->clear();
  log_->hide();
  progress_->setValue(0);
  tryAgainButton_->hide();
  deletePartialButton_->hide();
  closeButton_->setText(QStringLiteral("&Close"));
  channelList_->show();
  infoText_->show();
  channelsHeading_->show();
  detailsHeading_->show();
  status_->setToolTip(QString());
  recordingList_->setEnabled(true);
  addButton_->setEnabled(true);
  outputFile_->setEnabled(true);
  browseButton_->setEnabled(true);
  // The same recordings, read again, and a name that is free now.
  outputName_->Forget();
  LoadRecordings();
  recordingList_->setFocus();
}

void MainWindow::ShowAboutBox() {
  AboutBox about(this);
  dialogs_.RunModal(about);
}

void MainWindow::AskToStopMerge(bool thenClose) {
  // One question at a time, and none once the answer is given.
  if (stage_ != Stage::kMerging || askingToStop_ || stop_->Requested()) return;
  askingToStop_ = true;
  const bool stop = dialogs_.AskYesNo(
      this, (thenClose ? QStringLiteral("Stop the merge and close the window?")
                       : QStringLiteral("Stop the merge?")) +
                QStringLiteral("\n\nThe output file then holds the part merged so far, ending "
                               "with a line that says it was stopped."));
  askingToStop_ = false;
  // The merge may have ended while the question was open.
  if (stop && stage_ == Stage::kMerging) {
    closeWhenStopped_ = thenClose;
    stop_->Request(StopReason::kStoppedByUser);
  }
}

void MainWindow::done(int result) {
  // The window stays while its merge runs: Escape and Close ask to stop it instead.
  if (stage_ == Stage::kMerging) return AskToStopMerge();
  // The repair was asked for: it is given up only when the person says so, and then what it
  // staged is removed.
  if (IsRepairing() && !dialogs_.AskYesNo(this, StopRepairQuestion(repairingPath_))) return;
  repairing_.Stop();
  repairPlanning_.Stop();
  QDialog::done(result);
  // What the window loaded goes with it.
  recordings_.clear();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (stage_ == Stage::kMerging) {
    event->ignore();
    return AskToStopMerge(true);
  }
  QDialog::closeEvent(event);
}
