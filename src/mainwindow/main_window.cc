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
#include "mainwindow/control_ids.h"
#include "mainwindow/details_view.h"
#include "mainwindow/dialogs.h"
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
    : QDialog(nullptr), m_fileList(fileList), m_icon(ProgramIcon()), m_dialogs(dialogs) {
  CreateControls();
  OnInitDialog();
}

MainWindow::~MainWindow() = default;

void MainWindow::OnInitDialog() {
  setWindowIcon(m_icon);
  LoadRecordings();
}

void MainWindow::LoadRecordings() {
  WindowRecordings loaded = LoadForWindow(*m_fileList);
  m_recordings = std::move(loaded.recordings);
  m_channelSelection = std::move(loaded.selection);
  m_plan = std::move(loaded.plan);

  UpdateData(false);

  m_recordingList->clear();
  m_fileList->clear();
  for (const auto& recording : m_recordings) {
    m_recordingList->AddPath(FromPath(recording->FilePath()));
    m_fileList->push_back(recording->FilePath());
  }
  if (!m_recordings.empty())
    m_outputName->Propose(DefaultOutputPath(m_recordings.front()->FilePath()));
  CheckOutputFile();
  m_infoText->setText(LoadFailureText(loaded.failures));
  m_infoText->SetLineTips({});
}

void MainWindow::OnAddRecordings() {
  const FileChoice choice =
      m_dialogs.ChooseFilesToMerge(this, QStringLiteral("KorMerge - Select file(s) to add"));
  if (!choice.accepted) return;
  std::vector<std::string> paths;
  for (const QString& path : choice.paths) paths.push_back(PathBytes(path));
  AddFiles(paths);
}

void MainWindow::AddFiles(const std::vector<std::string>& paths) {
  // The set is fixed once a merge starts.
  if (m_merging || m_finished) return;
  for (const std::string& path : paths) AddDistinctFile(*m_fileList, path);
  LoadRecordings();
}

void MainWindow::OnRemoveRecording() {
  const int row = m_recordingList->currentRow();
  if (m_merging || m_finished || row < 0 || size_t(row) >= m_fileList->size()) return;
  m_fileList->erase(m_fileList->begin() + row);
  LoadRecordings();
}

void MainWindow::UpdateData(bool saveAndValidate) {
  ExchangeChannelList(saveAndValidate);
  if (!saveAndValidate) CheckOutputFile();
}

void MainWindow::ExchangeChannelList(bool saveAndValidate) {
  m_channelList->setEnabled(false);
  if (saveAndValidate) {
    m_channelSelection.clear();
    for (int position = 0; position < m_channelList->count(); ++position) {
      const QListWidgetItem* item = m_channelList->item(position);
      if (item->checkState() == Qt::PartiallyChecked) continue;
      m_channelSelection[ToRecordingText(item->text())] = item->checkState() == Qt::Checked;
    }
    return;
  }
  m_channelList->clear();
  for (const auto& [name, merged] : m_channelSelection) {
    const QString text = FromRecordingText(name);
    auto* item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(merged ? Qt::Checked : Qt::Unchecked);
    item->setToolTip(ChannelReason(name));
    m_channelList->insertItem(SortedPosition(*m_channelList, text), item);
  }
}

QString MainWindow::ChannelReason(const std::string& name) const {
  for (const PlannedChannel& channel : m_plan.channels) {
    if (channel.name == name) return FromPath(channel.reason);
  }
  return {};
}

void MainWindow::CheckOutputFile() {
  // During and after the merge the status line is the merge's.
  if (m_merging || m_finished) return;
  const OutputVerdict verdict =
      CheckOutputName(m_outputName->Bytes(), *m_fileList, platform::DefaultFileSystem());
  const bool enough = m_recordings.size() >= 2;
  // What stands in the way first; else what a person should know before merging.
  const bool ready = enough && verdict.Usable();
  m_status->setText(!enough  ? TooFewRecordingsText()
                    : !ready ? OutputStatusText(verdict)
                             : ChecksStatusText(m_plan));
  m_status->setToolTip(ready ? (CheckLines(m_plan) + DropLines(m_plan)).join(QLatin1Char('\n'))
                             : QString());
  m_mergeButton->setEnabled(ready);
}

void MainWindow::OnRecordingSelChange() {
  m_infoText->SetLineTips({});
  const QList<QListWidgetItem*> selected = m_recordingList->selectedItems();
  m_removeButton->setEnabled(!selected.isEmpty() && !m_merging && !m_finished);
  if (selected.isEmpty()) {
    m_infoText->setText(
        QStringLiteral("Select one of the files in the list above to display recording info"));
    return;
  }
  const LoadedRecording& recording = *m_recordings.at(m_recordingList->row(selected.front()));
  m_infoText->setText(
      FromRecordingText(RecordingDetailsText(recording, m_channelSelection, "\r\n")));
  // Why a channel is not merged, on its line: the channel lines follow the heading lines.
  QStringList tips(kDetailsHeadingLines);
  for (size_t i = 0; i < recording.ChannelCount(); ++i)
    tips << ChannelReason(recording.Channel(i).name());
  m_infoText->SetLineTips(tips);
}

void MainWindow::OnBrowseOutputFile() {
  if (std::optional<QString> chosen = m_dialogs.ChooseOutputFile(this, m_outputFile->text())) {
    m_outputName->Choose(PathBytes(*chosen));
    CheckOutputFile();
  }
}

void MainWindow::OnOutputFileChange() {
  CheckOutputFile();
}

void MainWindow::OnMerge() {
  if (m_merging || m_finished) return;
  // The name may have been taken, or its folder removed, since it was last checked.
  CheckOutputFile();
  if (!m_mergeButton->isEnabled()) return;
  if (m_plan.Has(check_kind::kMixedSubjects) &&
      !m_dialogs.AskYesNo(this, MixedSubjectsQuestion(m_recordings))) {
    return;
  }
  const std::string outputPath = m_outputName->Bytes();
  UpdateData(true);
  m_browseButton->setEnabled(false);
  m_channelList->hide();
  m_infoText->hide();
  m_status->setText(QString());
  m_status->setToolTip(QString());
  m_status->show();
  m_progress->show();
  m_log->show();
  m_mergeButton->setEnabled(false);
  m_closeButton->setEnabled(false);
  m_recordingList->setEnabled(false);
  m_addButton->setEnabled(false);
  m_removeButton->setEnabled(false);
  m_outputFile->setEnabled(false);
  m_stopButton->show();

  m_merging = true;
  const bool merged = RunMerge(outputPath);
  m_merging = false;
  m_finished = true;

  m_stopButton->hide();
  m_progress->hide();
  m_mergeButton->setEnabled(false);
  m_closeButton->setEnabled(true);
  // Where the merged recording is, once it is there.
  m_status->setVisible(merged);
}

bool MainWindow::RunMerge(const std::string& outputPath) {
  ProgressWidgets view(*m_log, *m_status, *m_progress);
  // What the plan found goes first, so that the log keeps it.
  for (const QString& line : CheckLines(m_plan)) view.AddLogLine(line);
  MergeReport report;
  WindowProgress progress(view, m_fileList->size(), &report,
                          [this](const NewerReleaseQuestion& question) {
                            return m_dialogs.AskAbortRetryIgnore(this, FromPath(question.text));
                          });
  // The recordings shown are the ones merged: a file changed since it was loaded fails the run.
  std::vector<platform::FileIdentity> loaded;
  for (const auto& recording : m_recordings) loaded.push_back(recording->Identity());
  if (!MergeRecordings(outputPath, *m_fileList, m_channelSelection,
                       MergeOptions{.report = &report,
                                    .observer = &progress,
                                    .expected_inputs = &loaded,
                                    .stop = &m_stop})) {
    progress.AddLine(QStringLiteral("FAILED!"), LineKind::kError);
    return false;
  }
  m_closeButton->setText(QStringLiteral("Finish"));
  view.AddLogLine(MergedLogText(outputPath));
  view.SetStatus(MergedStatusText(outputPath));
  return true;
}

void MainWindow::ShowAboutBox() {
  AboutBox about(this, m_dialogs);
  m_dialogs.RunModal(about);
}

void MainWindow::AskToStopMerge() {
  // One question at a time, and none once the answer is given.
  if (!m_merging || m_askingToStop || m_stop.Requested()) return;
  m_askingToStop = true;
  const bool stop = m_dialogs.AskYesNo(
      this, QStringLiteral("Stop the merge?\n\nThe output file then holds the part merged so "
                           "far, ending with a line that says it was stopped."));
  m_askingToStop = false;
  if (stop && m_merging) m_stop.Request(StopReason::kStoppedByUser);
}

void MainWindow::done(int result) {
  // The merge owns the window until it returns: Escape and Close ask to stop it instead.
  if (m_merging) return AskToStopMerge();
  QDialog::done(result);
  // What the window loaded goes with it.
  m_recordings.clear();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (m_merging) {
    event->ignore();
    return AskToStopMerge();
  }
  QDialog::closeEvent(event);
}
