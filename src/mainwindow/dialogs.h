#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/abort_retry_ignore.h"

class QDialog;
class QWidget;

// What the multi-select open dialog ended with.
struct FileChoice {
  bool accepted = false;
  QStringList paths;  // full paths, in the order the dialog returns them
};

// Every modal dialog the program shows: one place that tests
// replace with a script, so that no test ever waits for a person.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The multi-select open dialog for recordings, captioned `title`.
  virtual FileChoice ChooseFilesToMerge(QWidget* parent, const QString& title) = 0;
  // The save dialog for the output, starting at `current`; nothing when it is cancelled. It
  // never asks about replacing a file: nothing is ever replaced.
  virtual std::optional<QString> ChooseOutputFile(QWidget* parent, const QString& current) = 0;
  // A folder to merge the recordings of; nothing when it is cancelled.
  virtual std::optional<QString> ChooseFolder(QWidget* parent) = 0;
  // Abort is the default answer, so that Enter never silently chooses to go on.
  virtual platform::Answer AskAbortRetryIgnore(QWidget* parent, const QString& text) = 0;
  // A question whose default answer is No; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
  // Runs `dialog` modally and returns its result.
  virtual int RunModal(QDialog& dialog) = 0;
};
