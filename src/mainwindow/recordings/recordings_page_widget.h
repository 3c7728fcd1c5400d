#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "window_model/recordings_page.h"

class ChannelList;
class CheckList;
class DetailsView;
class OutputEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class RecordingList;
class StatusLine;
class WindowModel;

// The recordings page drawn: the recordings, their channels, checks and details, the output name,
// and, from a merge on, its log and progress in their place. It draws what the window model's
// RecordingsView says and hands every event to the model; `changed` then runs the model's
// requests and draws again.
class RecordingsPageWidget : public QWidget {
  Q_OBJECT

 public:
  RecordingsPageWidget(WindowModel& model, std::function<void()> changed, QWidget* parent);
  ~RecordingsPageWidget() override;

  void Draw(const RecordingsView& view, const std::vector<std::string>& log,
            uint64_t logGeneration);
  // The controls a request can give the focus to, by the model's name for them.
  QWidget* FocusTarget(Focusable control) const;
  QPushButton* DefaultButton() const;

 protected:
  // Enter that no control took presses the page's default button, as in a dialog.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  void Connect();
  template <typename Event>
  void Forward(Event event);
  void DrawLog(const std::vector<std::string>& log, uint64_t generation);

  WindowModel& model_;
  std::function<void()> changed_;
  bool drawing_ = false;  // the controls' own signals while they are drawn are not the person's
  uint64_t logGeneration_ = UINT64_MAX;
  size_t logLines_ = 0;

  RecordingList* recordingList_;
  DetailsView* infoText_;
  QPlainTextEdit* log_;
  StatusLine* status_;
  QProgressBar* progress_;
  QLabel* progressFile_;  // beside the bar: which file of how many
  QLineEdit* outputFile_;
  std::unique_ptr<OutputEdit> outputName_;
  ChannelList* channelList_;
  CheckList* checkList_;
  // Above the lists and the details; the log takes the place of the channels and details.
  QLabel* channelsHeading_;
  QLabel* detailsHeading_;
  QPushButton* addButton_;
  QPushButton* removeButton_;
  QPushButton* repairButton_;
  QPushButton* folderButton_;
  QPushButton* backToFolderButton_;
  QPushButton* browseButton_;
  QPushButton* deletePartialButton_;
  QPushButton* keepPartialButton_;
  QPushButton* tryAgainButton_;
  QPushButton* newMergeButton_;
  QPushButton* openFolderButton_;
  QPushButton* stopButton_;
  QPushButton* closeButton_;
  QPushButton* mergeButton_;
};
