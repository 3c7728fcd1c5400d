// The main window's offer to repair a chosen file that did not load because it was cut short.
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "mainwindow/details_view.h"
#include "mainwindow/dialogs.h"
#include "mainwindow/main_window.h"
#include "mainwindow/path_bytes.h"
#include "mainwindow/progress_view.h"
#include "mainwindow/recording_list.h"
#include "mainwindow/repair_texts.h"
#include "mainwindow/text_conversion.h"
#include "platform/file_system.h"

namespace {

// A message that only tells, through the dialog seam.
void Tell(Dialogs& dialogs, QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, QStringLiteral("KorMerge"), text, QMessageBox::Ok, parent);
  dialogs.RunModal(box);
}

}  // namespace

// As the merge adds its lines, so that a merge after the repair goes on from a line of its own.
void MainWindow::AddLogLine(const QString& line) {
  ProgressWidgets(*log_, *status_, *progress_, *progressFile_).AddLogLine(line);
}

void MainWindow::PlanRepairsInTheBackground() {
  repairPlans_.clear();
  if (failures_.empty()) return repairPlanning_.Stop();
  std::vector<std::string> paths;
  for (const LoadFailure& failure : failures_) paths.push_back(failure.path);
  auto plans = std::make_shared<std::vector<RepairPlan>>();
  repairPlanning_.Start(
      [paths, plans](const StopRequest& stop) {
        // The same decision as `kormerge-cli check` and `repair` make.
        for (const std::string& path : paths)
          plans->push_back(PlanRepair(path, platform::DefaultFileSystem(), &stop));
      },
      [this, plans] {
        repairPlans_ = std::move(*plans);
        ShowRepairOffers();
      });
}

void MainWindow::ShowRepairOffers() {
  for (size_t i = 0; i < failures_.size() && i < repairPlans_.size(); ++i) {
    if (!repairPlans_[i].Repairable()) continue;
    const LoadFailure& failure = failures_[i];
    recordingList_->OfferOnFailure(
        int(recordings_.size() + i), FromPath(failure.path), FromPath(failure.error_text),
        CutShortRowText(failure.path),
        CutShortExplanation(repairPlans_[i], RepairedCopyPath(failure.path)));
  }
  // The details of a selected row that turned out to be cut short say so now; without a
  // selection they keep the list of the files that failed.
  CheckOutputFile();
  if (recordingList_->selectedItems().isEmpty()) return UpdateRepairButton();
  OnRecordingSelChange();
}

const RepairPlan* MainWindow::RepairableAt(int row) const {
  if (row < int(recordings_.size())) return nullptr;
  const size_t failure = size_t(row) - recordings_.size();
  if (failure >= repairPlans_.size() || !repairPlans_[failure].Repairable()) return nullptr;
  return &repairPlans_[failure];
}

size_t MainWindow::CutShortCount() const {
  return size_t(std::count_if(repairPlans_.begin(), repairPlans_.end(),
                              [](const RepairPlan& plan) { return plan.Repairable(); }));
}

void MainWindow::UpdateRepairButton() {
  const bool offered = IsRepairing() || CutShortCount() > 0;
  repairButton_->setVisible(offered && stage_ == Stage::kChoosing);
  repairButton_->setEnabled(stage_ == Stage::kChoosing && !IsRepairing() &&
                            RepairableAt(recordingList_->currentRow()) != nullptr);
}

void MainWindow::OnRepairCopy() {
  const int row = recordingList_->currentRow();
  const RepairPlan* plan = RepairableAt(row);
  if (plan == nullptr || IsRepairing() || stage_ != Stage::kChoosing) return;
  const std::string path = failures_.at(size_t(row) - recordings_.size()).path;
  std::string output = RepairedCopyPath(path);
  bool usage = false;
  if (OutputNameProblem(path, output, platform::DefaultFileSystem(), usage).empty()) {
    if (!dialogs_.AskYesNo(this, RepairQuestion(path, output, *plan))) return;
  } else {
    // Taken, or the folder takes no new file: the person says where instead, starting from a
    // name that is free.
    const std::optional<QString> chosen = dialogs_.ChooseOutputFile(
        this, FromPath(FreeRepairedPath(path, platform::DefaultFileSystem())));
    if (!chosen) return;
    output = PathBytes(*chosen);
  }
  repairingPath_ = path;
  AddLogLine(RepairingStatusText(path));
  auto result = std::make_shared<RepairResult>();
  repairing_.Start(
      [path, output, result](const StopRequest& stop) {
        *result = Repair(path, output, RepairOptions{.file_system = nullptr, .stop = &stop});
      },
      [this, path, output, result] { OnRepairEnded(path, output, *result); });
  UpdateRepairButton();
  CheckOutputFile();
}

void MainWindow::OnRepairEnded(const std::string& path, const std::string& output,
                               const RepairResult& result) {
  repairingPath_.clear();
  if (!result.written) {
    const QString text = RepairFailedText(path, output, result);
    AddLogLine(text);
    UpdateRepairButton();
    CheckOutputFile();
    return Tell(dialogs_, this, QMessageBox::Warning, text);
  }
  const QStringList lines = RepairedLines(path, output, result);
  for (const QString& line : lines) AddLogLine(line);
  // The repaired copy takes the failed file's place, loaded as any chosen file; unless the file
  // was removed meanwhile, or a merge has begun.
  std::vector<std::string> chosen = ChosenFiles();
  const auto failed = std::find(chosen.begin() + long(fileList_->size()), chosen.end(), path);
  if (stage_ == Stage::kChoosing && failed != chosen.end()) {
    *failed = output;
    *fileList_ = std::move(chosen);
    failures_.clear();
    LoadRecordings();
    const auto listed = std::find(fileList_->begin(), fileList_->end(), output);
    if (listed != fileList_->end()) recordingList_->setCurrentRow(int(listed - fileList_->begin()));
    recordingList_->setFocus();
  } else {
    UpdateRepairButton();
    CheckOutputFile();
  }
  Tell(dialogs_, this, QMessageBox::Information, lines.join(QStringLiteral("\n\n")));
}
