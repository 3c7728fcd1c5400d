#pragma once

#include <QDialog>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "mainwindow/dialogs.h"

// Dialogs that answer from a script and remember what they were asked; a file dialog with
// nothing left in its script is cancelled, a modal dialog without a handler is closed at once.
class ScriptedDialogs : public Dialogs {
 public:
  FileChoice ChooseFilesToMerge(QWidget*, const QString& title) override {
    ++filesDialogShown;
    filesDialogTitles << title;
    if (fileChoices.empty()) return {};
    FileChoice choice = fileChoices.front();
    fileChoices.pop_front();
    return choice;
  }

  std::optional<QString> ChooseOutputFile(QWidget*, const QString& current) override {
    outputDialogStarts << current;
    if (outputChoices.empty()) return std::nullopt;
    const QString choice = outputChoices.front().value_or(QString());
    const bool accepted = outputChoices.front().has_value();
    outputChoices.pop_front();
    return accepted ? std::optional<QString>(choice) : std::nullopt;
  }

  std::optional<QString> ChooseFolder(QWidget*) override {
    ++folderDialogShown;
    if (folderChoices.empty()) return std::nullopt;
    const std::optional<QString> choice = folderChoices.front();
    folderChoices.pop_front();
    return choice;
  }

  platform::Answer AskAbortRetryIgnore(QWidget*, const QString& text) override {
    questions << text;
    if (whileAsking) whileAsking();
    if (answers.empty()) return platform::Answer::kAbort;
    const platform::Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }

  bool AskYesNo(QWidget*, const QString& text) override {
    yesNoQuestions << text;
    if (yesNoAnswers.empty()) return false;
    const bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
  }

  int RunModal(QDialog& dialog) override {
    modalTitles << dialog.windowTitle();
    return onModal ? onModal(dialog) : QDialog::Rejected;
  }

  // Script.
  std::deque<FileChoice> fileChoices;
  std::deque<std::optional<QString>> outputChoices;
  std::deque<std::optional<QString>> folderChoices;  // none left: cancelled
  std::deque<platform::Answer> answers;
  std::deque<bool> yesNoAnswers;  // none left: No
  std::function<int(QDialog&)> onModal;
  // Runs while the Abort/Retry/Ignore question is open, before it is answered.
  std::function<void()> whileAsking;

  // What happened.
  int filesDialogShown = 0;
  int folderDialogShown = 0;
  QStringList filesDialogTitles;
  QStringList outputDialogStarts;
  QStringList questions;
  QStringList yesNoQuestions;
  QStringList modalTitles;
};

inline FileChoice Chosen(const QStringList& paths) {
  return {true, paths};
}
inline FileChoice Cancelled() {
  return {};
}
