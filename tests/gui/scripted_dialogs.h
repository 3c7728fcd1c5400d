#pragma once

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <set>

#include "mainwindow/dialogs.h"

// Dialogs that answer from a script and remember what they were asked: a file dialog with nothing
// left in its script is cancelled, a question with no answer left gets its Escape answer, a modal
// dialog without a handler is closed at once.
class ScriptedDialogs : public Dialogs {
 public:
  FileChoice ChooseFilesToMerge(QWidget*, const QString& title, const QString& folder) override {
    ++filesDialogShown;
    filesDialogTitles << title;
    filesDialogFolders << folder;
    if (fileChoices.empty()) return {};
    FileChoice choice = fileChoices.front();
    fileChoices.pop_front();
    return choice;
  }

  std::optional<QString> ChooseOutputFile(QWidget*, const QString& current,
                                          const QString& title) override {
    outputDialogStarts << current;
    outputDialogTitles << title;
    if (outputChoices.empty()) return std::nullopt;
    const std::optional<QString> choice = outputChoices.front();
    outputChoices.pop_front();
    return choice;
  }

  std::optional<QString> ChooseFolder(QWidget*, const QString& folder) override {
    ++folderDialogShown;
    folderDialogStarts << folder;
    if (folderChoices.empty()) return std::nullopt;
    const std::optional<QString> choice = folderChoices.front();
    folderChoices.pop_front();
    return choice;
  }

  size_t Ask(QWidget*, int id, const Question& question) override {
    questions << QString::fromStdString(question.text);
    asking_.insert(id);
    // The window goes on while the question is open, as under a real modal loop.
    if (whileAsking) whileAsking();
    if (asking_.erase(id) == 0) return kWithdrawn;
    if (answers.empty()) return question.escape_answer;
    const size_t answer = answers.front();
    answers.pop_front();
    return answer;
  }

  void Withdraw(int id) override {
    if (asking_.erase(id) != 0) ++withdrawn;
  }

  void Tell(QWidget*, const QString& text, bool) override { told << text; }

  void ShowFolder(const QString& folder) override { shownFolders << folder; }

  int RunModal(QDialog& dialog) override {
    modalTitles << dialog.windowTitle();
    return onModal ? onModal(dialog) : QDialog::Rejected;
  }

  // Script.
  std::deque<FileChoice> fileChoices;
  std::deque<std::optional<QString>> outputChoices;
  std::deque<std::optional<QString>> folderChoices;  // none left: cancelled
  std::deque<size_t> answers;  // by place among the question's answers (window_model/requests.h)
  std::function<int(QDialog&)> onModal;
  // Runs while a question is open, before it is answered.
  std::function<void()> whileAsking;

  // What happened.
  int filesDialogShown = 0;
  int folderDialogShown = 0;
  int withdrawn = 0;
  QStringList filesDialogTitles;
  QStringList filesDialogFolders;
  QStringList outputDialogStarts;
  QStringList outputDialogTitles;
  QStringList folderDialogStarts;
  QStringList questions;
  QStringList told;
  QStringList shownFolders;
  QStringList modalTitles;

 private:
  std::set<int> asking_;
};

inline FileChoice Chosen(const QStringList& paths) {
  return {true, paths};
}
inline FileChoice Cancelled() {
  return {};
}
