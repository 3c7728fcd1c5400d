#pragma once

#include "mainwindow/dialogs.h"

// The real dialogs: Qt's file dialogs and message boxes, the desktop's web browser.
class QtDialogs : public Dialogs {
 public:
  FileChoice ChooseFilesToMerge() override;
  std::optional<QString> ChooseOutputFile(QWidget* parent, const QString& current) override;
  void ShowError(const QString& text) override;
  platform::Answer AskAbortRetryIgnore(QWidget* parent, const QString& text) override;
  int RunModal(QDialog& dialog) override;
  void OpenUrl(const QUrl& url) override;

 private:
  // Where the previous file selection ended, so the next showing starts there.
  QString m_lastDirectory;
};
