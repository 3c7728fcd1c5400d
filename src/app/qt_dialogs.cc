#include "app/qt_dialogs.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace {

// Message boxes carry the program's name, as its windows do.
const QString kCaption = QStringLiteral("KorMerge");

const QStringList kRecordingFilters = {QStringLiteral("Kor Files (*.tsd)"),
                                       QStringLiteral("All Files (*)")};

}  // namespace

FileChoice QtDialogs::ChooseFilesToMerge() {
  QFileDialog dialog(nullptr, QStringLiteral("KorMerge - Select file(s) to merge"),
                     m_lastDirectory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters(kRecordingFilters);
  FileChoice choice;
  choice.accepted = dialog.exec() == QDialog::Accepted;
  if (choice.accepted) choice.paths = dialog.selectedFiles();
  m_lastDirectory = dialog.directory().absolutePath();
  return choice;
}

std::optional<QString> QtDialogs::ChooseOutputFile(QWidget* parent, const QString& current) {
  QFileDialog dialog(parent, QStringLiteral("KorMerge - Select output file"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A name that does not exist yet is what an output usually is.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("tsd"));
  dialog.setNameFilters(kRecordingFilters);
  dialog.selectFile(current);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

void QtDialogs::ShowError(const QString& text) {
  QMessageBox::critical(nullptr, kCaption, text);
}

platform::Answer QtDialogs::AskAbortRetryIgnore(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, kCaption, text,
                  QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, parent);
  switch (box.exec()) {
    case QMessageBox::Retry:
      return platform::Answer::kRetry;
    case QMessageBox::Ignore:
      return platform::Answer::kIgnore;
    default:
      return platform::Answer::kAbort;
  }
}

int QtDialogs::RunModal(QDialog& dialog) {
  return dialog.exec();
}

void QtDialogs::OpenUrl(const QUrl& url) {
  QDesktopServices::openUrl(url);
}
