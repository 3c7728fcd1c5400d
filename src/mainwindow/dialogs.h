#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>

#include "window_model/requests.h"

class QDialog;
class QWidget;

// What the multi-select open dialog ended with.
struct FileChoice {
  bool accepted = false;
  QStringList paths;  // full paths, in the order the dialog returns them
};

// Every modal dialog the program shows, and the desktop's file manager: one place that tests
// replace with a script, so that no test ever waits for a person or opens another program.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The multi-select open dialog for recordings, captioned `title`, opening in `folder` (empty:
  // where recordings were chosen last).
  virtual FileChoice ChooseFilesToMerge(QWidget* parent, const QString& title,
                                        const QString& folder = {}) = 0;
  // The save dialog for an output, captioned `title`, starting at `current`; nothing when it is
  // cancelled. It never asks about replacing a file: nothing is ever replaced.
  virtual std::optional<QString> ChooseOutputFile(QWidget* parent, const QString& current,
                                                  const QString& title) = 0;
  // A folder to merge the recordings of, from `folder` (empty: the last used); nothing when
  // cancelled.
  virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& folder = {}) = 0;
  // Asks `question` (number `id`) and returns the answer's place in its answers, or kWithdrawn
  // when Withdraw(id) closed it first.
  virtual size_t Ask(QWidget* parent, int id, const Question& question) = 0;
  virtual void Withdraw(int id) = 0;
  // A message that only tells.
  virtual void Tell(QWidget* parent, const QString& text, bool warning) = 0;
  // Shows `folder` in the desktop's file manager.
  virtual void ShowFolder(const QString& folder) = 0;
  // Runs `dialog` modally and returns its result.
  virtual int RunModal(QDialog& dialog) = 0;
};
