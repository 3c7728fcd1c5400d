/*
 * Implements the Dialogs calls with Qt's modal dialogs, message boxes and the desktop's URL
 * opener. The file and folder choosers open in LastFolder when they are given no folder, and they
 * store what was chosen through RememberLastFolder. While its box runs, each question from Ask is
 * kept in open_ under its id. This lets Withdraw, called during that box's event loop, close the
 * box, and lets Ask tell a withdrawn question from an answered one.
 */
#include "app/qt_dialogs.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <vector>

#include "app/last_folder.h"

namespace {

// Message boxes carry the program's name, as its windows do.
const QString kCaption = QStringLiteral("KorMerge");

const QStringList kRecordingFilters = {QStringLiteral("Kor Files (*.tsd)"),
                                       QStringLiteral("All Files (*)")};

}  // namespace

FileChoice QtDialogs::ChooseFilesToMerge(QWidget* parent, const QString& title,
                                         const QString& folder) {
  // An empty folder opens where recordings were last chosen, or in that folder's nearest parent
  // that still exists.
  QFileDialog dialog(parent, title, folder.isEmpty() ? LastFolder() : folder);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters(kRecordingFilters);
  FileChoice choice;
  // On cancel, accepted stays false, paths stays empty and the remembered folder is left as it
  // was.
  choice.accepted = dialog.exec() == QDialog::Accepted;
  if (choice.accepted) {
    choice.paths = dialog.selectedFiles();
    // Where the chosen files are, also when their paths were typed from elsewhere.
    if (!choice.paths.isEmpty()) RememberLastFolder(QFileInfo(choice.paths.front()).absolutePath());
  }
  return choice;
}

std::optional<QString> QtDialogs::ChooseOutputFile(QWidget* parent, const QString& current,
                                                   const QString& title) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The merge never replaces a file, so there is nothing to confirm; the window says when a
  // name is taken.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setDefaultSuffix(QStringLiteral("tsd"));
  dialog.setNameFilters(kRecordingFilters);
  // The dialog starts beside the current output file with its name filled in; an empty current
  // leaves Qt's own start folder.
  if (!current.isEmpty()) {
    dialog.setDirectory(QFileInfo(current).absolutePath());
    dialog.selectFile(QFileInfo(current).fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::ChooseFolder(QWidget* parent, const QString& folder) {
  QFileDialog dialog(parent, QStringLiteral("KorMerge - Select a folder to merge"),
                     folder.isEmpty() ? LastFolder() : folder);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().constFirst();
  // Here the chosen folder itself is remembered, whereas the files dialog remembers the folder
  // that holds the files.
  RememberLastFolder(chosen);
  return chosen;
}

size_t QtDialogs::Ask(QWidget* parent, int id, const Question& question) {
  QMessageBox box(question.warning ? QMessageBox::Warning : QMessageBox::Question, kCaption,
                  QString::fromStdString(question.text), QMessageBox::NoButton, parent);
  std::vector<QPushButton*> buttons;
  for (const std::string& answer : question.answers) {
    buttons.push_back(box.addButton(QString::fromStdString(answer), QMessageBox::ActionRole));
  }
  // An index past the last answer sets no default or escape button, and Qt's own behaviour
  // applies.
  if (question.default_answer < buttons.size())
    box.setDefaultButton(buttons[question.default_answer]);
  if (question.escape_answer < buttons.size()) box.setEscapeButton(buttons[question.escape_answer]);
  // The entry lives only while exec runs. Withdraw erases it and closes the box, and the missing
  // entry then shows Ask that the question was withdrawn.
  open_[id] = &box;
  box.exec();
  const bool withdrawn = open_.count(id) == 0;
  // The entry is erased in either case, so the map never keeps a pointer to this box once it goes
  // out of scope.
  open_.erase(id);
  if (withdrawn) return kWithdrawn;
  for (size_t answer = 0; answer < buttons.size(); ++answer) {
    if (box.clickedButton() == buttons[answer]) return answer;
  }
  // When no answer's button is found as the clicked one, the escape answer is returned.
  return question.escape_answer;
}

void QtDialogs::Withdraw(int id) {
  const auto open = open_.find(id);
  if (open == open_.end()) return;
  // A QPointer, so a box that is already destroyed is not touched. The entry is erased before
  // done() so that Ask, once its exec returns, finds the entry missing.
  QPointer<QMessageBox> box = open->second;
  open_.erase(open);
  if (box) box->done(QDialog::Rejected);
}

void QtDialogs::Tell(QWidget* parent, const QString& text, bool warning) {
  QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, kCaption, text,
                  QMessageBox::Ok, parent);
  box.exec();
}

void QtDialogs::ShowFolder(const QString& folder) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

int QtDialogs::RunModal(QDialog& dialog) {
  return dialog.exec();
}
