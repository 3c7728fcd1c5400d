#pragma once

#include "mainwindow/dialogs.h"

// The real dialogs: Qt's file dialogs and message boxes. The recordings and folder dialogs open
// in the folder last used, remembered across runs.
class QtDialogs : public Dialogs {
 public:
  FileChoice ChooseFilesToMerge(QWidget* parent, const QString& title) override;
  std::optional<QString> ChooseOutputFile(QWidget* parent, const QString& current) override;
  std::optional<QString> ChooseFolder(QWidget* parent) override;
  platform::Answer AskAbortRetryIgnore(QWidget* parent, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& text) override;
  int RunModal(QDialog& dialog) override;
};
