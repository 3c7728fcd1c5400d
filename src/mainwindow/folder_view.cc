/*
 * Runs the folder view's work on a BatchThread: a scan when the view opens and again after a group
 * has been merged in the main window, and a run of the checked rows. StartWork makes a new
 * StopRequest and thread each time and connects Finished to OnScanned or OnMerged. During a run,
 * the BatchObserver events update the table, the log and a progress bar measured in input bytes.
 * ShowStage alone sets `stage_` and the buttons, and closing during a run asks to stop, then
 * defers the close to OnMerged.
 */
#include "mainwindow/folder_view.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

#include "mainwindow/batch_table.h"
#include "mainwindow/batch_thread.h"
#include "mainwindow/dialogs.h"
#include "mainwindow/folder_texts.h"
#include "mainwindow/main_window.h"
#include "mainwindow/path_bytes.h"
#include "mainwindow/text_conversion.h"
#include "merge/stop_request.h"

namespace {

// The bar's steps: fine enough for a batch of many large groups.
constexpr int kProgressSteps = 1000;

}  // namespace

FolderView::FolderView(std::string folder, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), folder_(std::move(folder)), dialogs_(dialogs) {
  CreateControls();
  Scan();
}

FolderView::~FolderView() {
  // A view that goes while its work runs (the program is ending) stops it and waits.
  if (stop_) stop_->Request(StopReason::kStoppedByUser);
  thread_.reset();
}

void FolderView::StartWork(std::function<Batch(BatchObserver&, const StopRequest&)> work,
                           void (FolderView::*ended)()) {
  // The old worker has ended; it goes before the stop request that it holds.
  thread_.reset();
  stop_ = std::make_unique<StopRequest>();
  thread_ = std::make_unique<BatchThread>(static_cast<BatchObserver&>(*this), *stop_);
  // `ended` is a member function pointer, so each kind of work chooses its own handler.
  connect(thread_.get(), &BatchThread::Finished, this, ended);
  thread_->Start(std::move(work));
}

void FolderView::Scan() {
  ShowStage(Stage::kScanning);
  status_->setText(QStringLiteral("Looking for recordings in ") + FromPath(folder_) +
                   QStringLiteral("..."));
  StartWork(
      [folder = folder_](BatchObserver&, const StopRequest& stop) {
        BatchRunOptions options;
        options.stop = &stop;
        return PrepareBatch({folder}, BatchOptions{}, options);
      },
      &FolderView::OnScanned);
}

void FolderView::OnScanned() {
  Batch batch = thread_->TakeResult();
  for (const QString& line : ScanLogLines(batch)) AddLogLine(line);
  status_->setText(ScanSummaryText(batch));
  // The table's row order is what `runRows_` later maps each run index to.
  table_->SetGroups(std::move(batch.groups));
  groups_->resizeColumnsToContents();
  ShowStage(Stage::kIdle);
}

void FolderView::MergeChecked() {
  // A merge cannot start during a scan or another run, and an empty set of checked rows does
  // nothing.
  if (stage_ != Stage::kIdle) return;
  const std::vector<int> rows = table_->CheckedRows();
  if (rows.empty()) return;
  Batch run;
  runRows_ = rows;
  // Each run starts its byte totals, running groups, start count and end tally from zero.
  runBytes_ = finishedBytes_ = 0;
  runningBytes_.clear();
  started_ = 0;
  ended_.clear();
  for (const int row : rows) {
    BatchGroup group = table_->Group(row);
    // A group that a stop kept from starting is merged as planned.
    group.state = GroupState::kPlanned;
    group.reason.clear();
    runBytes_ += group.InputBytes();
    run.groups.push_back(std::move(group));
  }
  ShowStage(Stage::kMerging);
  ShowProgress();
  StartWork(
      [run = std::move(run)](BatchObserver& observer, const StopRequest& stop) mutable {
        BatchRunOptions options;
        options.observer = &observer;
        options.stop = &stop;
        RunBatch(run, options);
        return std::move(run);
      },
      &FolderView::OnMerged);
}

void FolderView::OnMerged() {
  status_->setText(BatchEndedText(ended_));
  ShowStage(Stage::kIdle);
  // This calls QDialog::done directly, past the override, which would otherwise ask again.
  if (closeWhenDone_) QDialog::done(QDialog::Rejected);
}

void FolderView::Stop() {
  // A second press, or a press when nothing runs, does nothing.
  if (stage_ == Stage::kIdle || stop_->Requested()) return;
  stop_->Request(StopReason::kStoppedByUser);
  status_->setText(QStringLiteral("Stopping..."));
  stopButton_->setEnabled(false);
}

void FolderView::OpenGroup(int row) {
  if (stage_ != Stage::kIdle || row < 0 || row >= table_->rowCount()) return;
  std::vector<std::string> files = table_->Group(row).Files();
  // RunModal blocks until the main window closes, so capturing `merged` by reference in the lambda
  // stays valid.
  MainWindow window(&files, dialogs_);
  bool merged = false;
  connect(&window, &MainWindow::MergeEnded, this, [&merged](bool ended) { merged = ended; });
  dialogs_.RunModal(window);
  // A group merged there is one output more in the folder: what becomes of each group is new.
  if (merged) Scan();
}

void FolderView::ShowStage(Stage stage) {
  stage_ = stage;
  const bool idle = stage == Stage::kIdle;
  mergeButton_->setEnabled(idle);
  // A scan leaves Close enabled; only a run disables it. Enabling Stop again undoes an earlier
  // Stop for the next run.
  closeButton_->setEnabled(stage != Stage::kMerging);
  stopButton_->setVisible(stage == Stage::kMerging);
  stopButton_->setEnabled(true);
  progress_->setVisible(!idle);
  if (idle) {
    // This is emitted each time the view becomes idle, after a scan as well as after a run.
    emit WorkEnded();
    return;
  }
  // The scan's length is unknown: the bar only says that it goes on.
  progress_->setRange(0, stage == Stage::kScanning ? 0 : kProgressSteps);
  progress_->setValue(0);
}

void FolderView::AddLogLine(const QString& line) {
  log_->appendPlainText(line);
}

void FolderView::ShowProgress() {
  uint64_t done = finishedBytes_;
  for (const auto& [index, bytes] : runningBytes_) done += bytes;
  // Finished groups count in full and running groups count by their reported bytes, clamped to the
  // total. For example, 1000 bytes done of 4000 gives 250 of the 1000 steps. A run with no input
  // bytes shows a full bar.
  progress_->setValue(runBytes_ == 0 ? kProgressSteps
                                     : int(std::min(done, runBytes_) * kProgressSteps / runBytes_));
}

void FolderView::OnGroupStarted(size_t index, const BatchGroup& group) {
  // `runRows_.at` throws on an index outside the run rather than reaching past its end.
  runningBytes_[index] = 0;
  table_->MarkRunning(runRows_.at(index), true);
  AddLogLine(
      GroupLogLine(group, QStringLiteral("merging %1 recordings").arg(group.recordings.size())));
  // `started_` is counted from 1 for the "Group n of m" text.
  status_->setText(MergingStatusText(++started_, runRows_.size(), group));
}

void FolderView::OnGroupLine(size_t index, const std::string&, LineKind, const std::string& text) {
  // The event carries no group, so the log line names the group through its table row.
  AddLogLine(GroupLogLine(table_->Group(runRows_.at(index)), FromPath(text)));
}

void FolderView::OnGroupProgress(size_t index, uint64_t bytes_done) {
  runningBytes_[index] = bytes_done;
  ShowProgress();
}

platform::Answer FolderView::AskAboutNewerRelease(size_t, const NewerReleaseQuestion& question) {
  return dialogs_.AskAbortRetryIgnore(this, FromPath(question.text));
}

void FolderView::OnGroupFinished(size_t index, const BatchGroup& group) {
  // Once a group ends, its bytes count only through `finishedBytes_`. A group that never started
  // adds none, so a stopped run can leave the bar short of full.
  runningBytes_.erase(index);
  ++ended_[group.state];
  if (group.state != GroupState::kNotStarted) finishedBytes_ += group.InputBytes();
  table_->UpdateGroup(runRows_.at(index), group);
  AddLogLine(GroupLogLine(group, GroupResultText(group)));
  ShowProgress();
}

bool FolderView::AskToStop() {
  // Once a stop has been requested, closing needs no further question.
  if (stop_->Requested()) return true;
  // One question at a time.
  if (askingToStop_) return false;
  askingToStop_ = true;
  // The question is modal, but the thread's events keep arriving while it is open.
  const bool stop = dialogs_.AskYesNo(this, StopBatchQuestion());
  askingToStop_ = false;
  if (!stop) return false;
  // The merges may have ended while the question was open.
  if (stage_ == Stage::kMerging) Stop();
  return true;
}

void FolderView::done(int result) {
  // Escape, Close and the window's close button all end up here.
  if (stage_ == Stage::kMerging) {
    if (!AskToStop()) return;
    // The view stays until the stopped merges have removed their unfinished outputs.
    if (stage_ == Stage::kMerging) {
      closeWhenDone_ = true;
      return;
    }
  }
  QDialog::done(result);
}

void FolderView::closeEvent(QCloseEvent* event) {
  if (stage_ == Stage::kMerging) {
    // A close during a run is ignored and turned into `done`, so it goes through the same question
    // and deferred close.
    event->ignore();
    done(QDialog::Rejected);
    return;
  }
  QDialog::closeEvent(event);
}

void ChooseAndShowFolder(QWidget* parent, Dialogs& dialogs) {
  // Cancelling the folder choice shows nothing.
  if (const std::optional<QString> folder = dialogs.ChooseFolder(parent))
    ShowFolder(PathBytes(*folder), dialogs, parent);
}

void ShowFolder(const std::string& folder, Dialogs& dialogs, QWidget* parent) {
  // The view lives on the stack until RunModal returns, and its destructor stops any work still
  // running.
  FolderView view(folder, dialogs, parent);
  dialogs.RunModal(view);
}
