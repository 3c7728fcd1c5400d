#include "mainwindow/main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <utility>

#include "mainwindow/about_box.h"
#include "mainwindow/control_names.h"
#include "mainwindow/details_view.h"
#include "mainwindow/dialogs.h"
#include "mainwindow/merge_thread.h"
#include "mainwindow/output_name.h"
#include "mainwindow/path_bytes.h"
#include "mainwindow/program_icon.h"
#include "mainwindow/progress_view.h"
#include "mainwindow/recording_list.h"
#include "mainwindow/selected_files.h"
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

namespace {

// Where a check-list item goes so that the list stays sorted like a sorted list box: without
// regard to letter case, after the items that compare equal.
int SortedPosition(const QListWidget& list, const QString& text) {
  int position = 0;
  while (position < list.count() &&
         QString::compare(list.item(position)->text(), text, Qt::CaseInsensitive) <= 0) {
    ++position;
  }
  return position;
}

}  // namespace

MainWindow::MainWindow(std::vector<std::string>* fileList, Dialogs& dialogs)
    : QDialog(nullptr), fileList_(fileList), icon_(ProgramIcon()), dialogs_(dialogs) {
  CreateControls();
  OnInitDialog();
}

MainWindow::~MainWindow() {
  // A window that goes while its merge runs (the program is ending) stops it and waits.
  if (mergeThread_ && mergeThread_->IsRunning()) stop_.Request(StopReason::kStoppedByUser);
  mergeThread_.reset();
}

void MainWindow::OnInitDialog() {
  setWindowIcon(icon_);
  LoadRecordings();
}

void MainWindow::LoadRecordings() {
  WindowRecordings loaded = LoadForWindow(*fileList_);
  recordings_ = std::move(loaded.recordings);
  channelSelection_ = std::move(loaded.selection);
  plan_ = std::move(loaded.plan);

  ShowChannels();
  CheckOutputFile();

  recordingList_->clear();
  fileList_->clear();
  for (const auto& recording : recordings_) {
    recordingList_->AddPath(FromPath(recording->FilePath()));
    fileList_->push_back(recording->FilePath());
  }
  if (!recordings_.empty())
    outputName_->Propose(DefaultOutputPath(recordings_.front()->FilePath()));
  CheckOutputFile();
  infoText_->setText(LoadFailureText(loaded.failures));
  infoText_->SetLineTips({});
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
  for (const std::string& path : paths) AddDistinctFile(*fileList_, path);
  LoadRecordings();
}

void MainWindow::OnRemoveRecording() {
  const int row = recordingList_->currentRow();
  if (row < 0 || size_t(row) >= fileList_->size()) return;
  fileList_->erase(fileList_->begin() + row);
  LoadRecordings();
}

void MainWindow::ShowChannels() {
  channelList_->setEnabled(false);
  channelList_->clear();
  for (const auto& [name, merged] : channelSelection_) {
    const QString text = FromRecordingText(name);
    auto* item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(merged ? Qt::Checked : Qt::Unchecked);
    item->setToolTip(ChannelReason(name));
    channelList_->insertItem(SortedPosition(*channelList_, text), item);
  }
}

QString MainWindow::ChannelReason(const std::string& name) const {
  for (const PlannedChannel& channel : plan_.channels) {
    if (channel.name == name) return FromPath(channel.reason);
  }
  return {};
}

void MainWindow::CheckOutputFile() {
  // During and after the merge the status line is the merge's.
  if (stage_ != Stage::kChoosing) return;
  const OutputVerdict verdict =
      CheckOutputName(outputName_->Bytes(), *fileList_, platform::DefaultFileSystem());
  const bool enough = recordings_.size() >= kMinimumRecordings;
  // What stands in the way first; else what a person should know before merging.
  const bool ready = enough && verdict.Usable();
  status_->setText(!enough  ? TooFewRecordingsText()
                   : !ready ? OutputStatusText(verdict)
                            : ChecksStatusText(plan_));
  status_->setToolTip(ready ? CheckLines(plan_).join(QLatin1Char('\n')) : QString());
  mergeButton_->setEnabled(ready);
}

void MainWindow::OnRecordingSelChange() {
  infoText_->SetLineTips({});
  const QList<QListWidgetItem*> selected = recordingList_->selectedItems();
  removeButton_->setEnabled(!selected.isEmpty() && stage_ == Stage::kChoosing);
  if (selected.isEmpty()) {
    infoText_->setText(
        QStringLiteral("Select one of the files in the list above to display recording info"));
    return;
  }
  const LoadedRecording& recording = *recordings_.at(recordingList_->row(selected.front()));
  infoText_->setText(FromRecordingText(RecordingDetailsText(recording, channelSelection_, "\r\n")));
  // Why a channel is not merged, on its line: the channel lines follow the heading lines.
  QStringList tips(kDetailsHeadingLines);
  for (size_t i = 0; i < recording.ChannelCount(); ++i)
    tips << ChannelReason(recording.Channel(i).name());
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
  const std::string outputPath = outputName_->Bytes();
  browseButton_->setEnabled(false);
  channelList_->hide();
  infoText_->hide();
  status_->setText(QString());
  status_->setToolTip(QString());
  status_->show();
  progress_->show();
  log_->show();
  mergeButton_->setEnabled(false);
  closeButton_->setEnabled(false);
  recordingList_->setEnabled(false);
  addButton_->setEnabled(false);
  removeButton_->setEnabled(false);
  folderButton_->setEnabled(false);
  outputFile_->setEnabled(false);
  stopButton_->show();
  StartMerge(outputPath);
}

void MainWindow::StartMerge(const std::string& outputPath) {
  mergeOutput_ = outputPath;
  progressView_ = std::make_unique<ProgressWidgets>(*log_, *status_, *progress_);
  // What the plan found goes first, so that the log keeps it.
  for (const QString& line : CheckLines(plan_)) progressView_->AddLogLine(line);
  windowProgress_ = std::make_unique<WindowProgress>(
      *progressView_, fileList_->size(), &mergeReport_,
      [this](const NewerReleaseQuestion& question) {
        return dialogs_.AskAbortRetryIgnore(this, FromPath(question.text));
      });
  // The recordings shown are the ones merged: a file changed since it was loaded fails the run.
  MergeJob job{outputPath, *fileList_, channelSelection_, {}};
  for (const auto& recording : recordings_) job.loaded.push_back(recording->Identity());
  mergeThread_ =
      std::make_unique<MergeThread>(std::move(job), *windowProgress_, mergeReport_, stop_);
  connect(mergeThread_.get(), &MergeThread::Finished, this, &MainWindow::OnMergeEnded);
  stage_ = Stage::kMerging;
  mergeThread_->Start();
}

void MainWindow::OnMergeEnded(bool merged) {
  stage_ = Stage::kFinished;
  if (merged) {
    closeButton_->setText(QStringLiteral("Finish"));
    progressView_->AddLogLine(MergedLogText(mergeOutput_));
    progressView_->SetStatus(MergedStatusText(mergeOutput_));
  } else {
    windowProgress_->AddLine(QStringLiteral("FAILED!"), LineKind::kError);
  }
  stopButton_->hide();
  progress_->hide();
  closeButton_->setEnabled(true);
  // Where the merged recording is, once it is there.
  status_->setVisible(merged);
  emit MergeEnded(merged);
}

void MainWindow::ShowAboutBox() {
  AboutBox about(this, dialogs_);
  dialogs_.RunModal(about);
}

void MainWindow::AskToStopMerge() {
  // One question at a time, and none once the answer is given.
  if (stage_ != Stage::kMerging || askingToStop_ || stop_.Requested()) return;
  askingToStop_ = true;
  const bool stop = dialogs_.AskYesNo(
      this, QStringLiteral("Stop the merge?\n\nThe output file then holds the part merged so "
                           "far, ending with a line that says it was stopped."));
  askingToStop_ = false;
  // The merge may have ended while the question was open.
  if (stop && stage_ == Stage::kMerging) stop_.Request(StopReason::kStoppedByUser);
}

void MainWindow::done(int result) {
  // The window stays while its merge runs: Escape and Close ask to stop it instead.
  if (stage_ == Stage::kMerging) return AskToStopMerge();
  QDialog::done(result);
  // What the window loaded goes with it.
  recordings_.clear();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (stage_ == Stage::kMerging) {
    event->ignore();
    return AskToStopMerge();
  }
  QDialog::closeEvent(event);
}
