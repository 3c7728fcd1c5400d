#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "window_model/folder_page.h"

class GroupTable;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class WindowModel;

// The folder page drawn: the groups of a folder's recordings in a table, each with a check box,
// the log and one progress bar of their merges. It draws what the window model's FolderPageView
// says and hands every event to the model; `changed` then runs the model's requests and draws
// again. Opening a group (double-click or Enter) shows it on the recordings page.
class FolderPageWidget : public QWidget {
  Q_OBJECT

 public:
  FolderPageWidget(WindowModel& model, std::function<void()> changed, QWidget* parent);

  void Draw(const FolderPageView& view, const std::vector<std::string>& log, uint64_t generation);
  QWidget* Groups() const;
  GroupTable& Table() const { return *table_; }

 private:
  void CreateControls();

  WindowModel& model_;
  std::function<void()> changed_;
  uint64_t logGeneration_ = UINT64_MAX;
  size_t logLines_ = 0;

  GroupTable* table_;
  QTableView* groups_;
  QLabel* folderLabel_;
  QPlainTextEdit* log_;
  QProgressBar* progress_;
  QLabel* status_;
  QPushButton* mergeButton_;
  QPushButton* stopButton_;
  QPushButton* backButton_;
  QPushButton* closeButton_;
};
