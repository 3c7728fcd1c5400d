#include "app/qt_dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "app/last_folder.h"

namespace {

// Message boxes carry the program's name, as its windows do.
const QString kCaption = QStringLiteral("KorMerge");

const QStringList kRecordingFilters = {QStringLiteral("Kor Files (*.tsd)"),
                                       QStringLiteral("All Files (*)")};

}  // namespace

FileChoice QtDialogs::ChooseFilesToMerge(QWidget* parent, const QString& title) {
  QFileDialog dialog(parent, title, LastFolder());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters(kRecordingFilters);
  FileChoice choice;
  choice.accepted = dialog.exec() == QDialog::Accepted;
  if (choice.accepted) {
    choice.paths = dialog.selectedFiles();
    // Where the chosen files are, also when their paths were typed from elsewhere.
    if (!choice.paths.isEmpty()) RememberLastFolder(QFileInfo(choice.paths.front()).absolutePath());
  }
  return choice;
}

std::optional<QString> QtDialogs::ChooseOutputFile(QWidget* parent, const QString& current) {
  QFileDialog dialog(parent, QStringLiteral("KorMerge - Select output file"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The merge never replaces a file, so there is nothing to confirm; the window says when a
  // name is taken.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setDefaultSuffix(QStringLiteral("tsd"));
  dialog.setNameFilters(kRecordingFilters);
  if (!current.isEmpty()) {
    dialog.setDirectory(QFileInfo(current).absolutePath());
    dialog.selectFile(QFileInfo(current).fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::ChooseFolder(QWidget* parent) {
  QFileDialog dialog(parent, QStringLiteral("KorMerge - Select a folder to merge"), LastFolder());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString folder = dialog.selectedFiles().constFirst();
  RememberLastFolder(folder);
  return folder;
}

platform::Answer QtDialogs::AskAbortRetryIgnore(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, kCaption, text,
                  QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, parent);
  box.setDefaultButton(QMessageBox::Abort);
  box.setEscapeButton(QMessageBox::Abort);
  switch (box.exec()) {
    case QMessageBox::Retry:
      return platform::Answer::kRetry;
    case QMessageBox::Ignore:
      return platform::Answer::kIgnore;
    default:
      return platform::Answer::kAbort;
  }
}

bool QtDialogs::AskYesNo(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, kCaption, text, QMessageBox::Yes | QMessageBox::No,
                  parent);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

int QtDialogs::RunModal(QDialog& dialog) {
  return dialog.exec();
}
