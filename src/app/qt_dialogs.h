#pragma once

#include <QPointer>
#include <map>

#include "mainwindow/dialogs.h"

class QMessageBox;

// The real dialogs: Qt's file dialogs and message boxes, and the desktop's file manager. The
// recordings and folder dialogs open where they are told, else in the folder last used,
// remembered across runs.
class QtDialogs : public Dialogs {
 public:
  FileChoice ChooseFilesToMerge(QWidget* parent, const QString& title,
                                const QString& folder) override;
  std::optional<QString> ChooseOutputFile(QWidget* parent, const QString& current,
                                          const QString& title) override;
  std::optional<QString> ChooseFolder(QWidget* parent, const QString& folder) override;
  size_t Ask(QWidget* parent, int id, const Question& question) override;
  void Withdraw(int id) override;
  void Tell(QWidget* parent, const QString& text, bool warning) override;
  void ShowFolder(const QString& folder) override;
  int RunModal(QDialog& dialog) override;

 private:
  std::map<int, QPointer<QMessageBox>> open_;  // the questions on the screen, by number
};
