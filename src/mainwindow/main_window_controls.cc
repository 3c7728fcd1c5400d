// The main window's controls and their layout.
#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "mainwindow/channel_list.h"
#include "mainwindow/check_list.h"
#include "mainwindow/control_names.h"
#include "mainwindow/details_view.h"
#include "mainwindow/folder_view.h"
#include "mainwindow/main_window.h"
#include "mainwindow/output_name.h"
#include "mainwindow/recording_list.h"
#include "mainwindow/screen_fit.h"
#include "mainwindow/status_line.h"

namespace {

// Names a control, so that tests and tools find it (mainwindow/control_names.h).
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// A heading above `control`, which a screen reader takes as its label.
QLabel* Heading(const QString& text, const char* name, QWidget* control, QWidget* parent) {
  auto* heading = Named(new QLabel(text, parent), name);
  heading->setBuddy(control);
  return heading;
}

QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
  auto* button = Named(new QPushButton(text, parent), name);
  // Enter presses the button that has the focus; Merge, the default, when none has.
  button->setAutoDefault(true);
  return button;
}

// Hides a control that comes and goes while keeping its room, so that nothing around it moves.
void HideKeepingRoom(QWidget& widget) {
  QSizePolicy policy = widget.sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  widget.setSizePolicy(policy);
  widget.hide();
}

}  // namespace

void MainWindow::CreateControls() {
  setWindowTitle(QStringLiteral("KorMerge"));
  // A window to resize and maximise, as any other on the desktop.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  const int character = fontMetrics().averageCharWidth();

  mergeButton_ = Button(QStringLiteral("&Merge"), kMergeButton, this);
  mergeButton_->setDefault(true);
  // Shown only while a merge runs.
  stopButton_ = Button(QStringLiteral("&Stop"), kStopButton, this);
  stopButton_->hide();
  closeButton_ = Button(QStringLiteral("&Close"), kCloseButton, this);
  // Shown after a failed merge.
  deletePartialButton_ =
      Button(QStringLiteral("&Delete incomplete output..."), kDeletePartialButton, this);
  deletePartialButton_->hide();
  tryAgainButton_ = Button(QStringLiteral("&Try again"), kTryAgainButton, this);
  tryAgainButton_->hide();

  recordingList_ = Named(new RecordingList(this), kRecordingList);
  addButton_ = Button(QStringLiteral("&Add..."), kAddButton, this);
  removeButton_ = Button(QStringLiteral("&Remove"), kRemoveButton, this);
  removeButton_->setEnabled(false);
  // Shown while a file cut short is listed; pressed with that file's row selected.
  repairButton_ = Button(QStringLiteral("Re&pair a copy..."), kRepairButton, this);
  HideKeepingRoom(*repairButton_);
  folderButton_ = Button(QStringLiteral("Merge a &folder..."), kMergeFolderButton, this);

  log_ = Named(new QPlainTextEdit(this), kLog);
  log_->setReadOnly(true);
  log_->setFocusPolicy(Qt::ClickFocus);
  // Long lines (paths, errors) wrap, anywhere if they must, instead of running off the side.
  log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  log_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  log_->hide();

  progress_ = Named(new QProgressBar(this), kProgress);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progressFile_ = Named(new QLabel(this), kProgressFile);
  // Wide enough for any count, so that the bar does not jump from file to file.
  progressFile_->setMinimumWidth(
      fontMetrics().horizontalAdvance(QStringLiteral("File 999 of 999")));
  HideKeepingRoom(*progress_);
  HideKeepingRoom(*progressFile_);

  infoText_ = Named(new DetailsView(QStringLiteral("File info:"), this), kInfoText);
  infoText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  infoText_->setWordWrap(true);
  infoText_->setTextFormat(Qt::PlainText);
  // As large as the layout makes it: long texts wrap or are cut, but never widen the window.
  infoText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

  status_ = Named(new StatusLine(this), kStatus);
  status_->setTextFormat(Qt::PlainText);
  status_->Show(QString());
  checkList_ = Named(new CheckList(this), kCheckList);

  outputFile_ = Named(new QLineEdit(this), kOutputFile);
  outputName_ = std::make_unique<OutputName>(*outputFile_);

  channelList_ = Named(new ChannelList(this), kChannelList);
  // Room for a name and a short reason; a longer reason wraps.
  channelList_->setFixedWidth(26 * character);
  auto* recordingsHeading = Heading(QStringLiteral("Recordings, oldest first:"), kRecordingsHeading,
                                    recordingList_, this);
  channelsHeading_ = Heading(QStringLiteral("Channels:"), kChannelsHeading, channelList_, this);
  detailsHeading_ =
      Heading(QStringLiteral("Selected recording:"), kDetailsHeading, infoText_, this);

  auto* outputLabel = Named(new QLabel(QStringLiteral("&Output file:"), this), kOutputFileLabel);
  outputLabel->setBuddy(outputFile_);
  browseButton_ = Button(QStringLiteral("..."), kBrowseButton, this);
  browseButton_->setMaximumWidth(5 * character);

  // Growing where the content is: the recording list, the check list and details, the log.
  auto* window = new QVBoxLayout(this);
  window->addWidget(recordingsHeading);
  auto* recordings = new QHBoxLayout;
  recordings->addWidget(recordingList_, 1);
  auto* setButtons = new QVBoxLayout;
  setButtons->addWidget(addButton_);
  setButtons->addWidget(removeButton_);
  setButtons->addWidget(repairButton_);
  setButtons->addWidget(folderButton_);
  setButtons->addStretch(1);
  recordings->addLayout(setButtons);
  window->addLayout(recordings, 1);

  auto* middle = new QGridLayout;
  middle->addWidget(channelsHeading_, 0, 0);
  middle->addWidget(detailsHeading_, 0, 1);
  middle->addWidget(channelList_, 1, 0);
  middle->addWidget(infoText_, 1, 1);
  middle->addWidget(log_, 0, 0, 2, 2);
  middle->setColumnStretch(1, 1);
  middle->setRowStretch(1, 1);
  window->addLayout(middle, 3);
  window->addWidget(checkList_);
  auto* progressRow = new QHBoxLayout;
  progressRow->addWidget(progress_, 1);
  progressRow->addWidget(progressFile_);
  window->addLayout(progressRow);
  window->addWidget(status_);

  auto* output = new QHBoxLayout;
  output->addWidget(outputLabel);
  output->addWidget(outputFile_, 1);
  output->addWidget(browseButton_);
  window->addLayout(output);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(deletePartialButton_);
  buttons->addWidget(tryAgainButton_);
  buttons->addStretch(1);
  buttons->addWidget(stopButton_);
  buttons->addWidget(closeButton_);
  buttons->addWidget(mergeButton_);
  window->addLayout(buttons);

  // Linux window managers keep the window menu to themselves: the about box sits in the
  // window's context menu and on F1.
  auto* about = new QAction(QStringLiteral("&About KorMerge..."), this);
  about->setObjectName(QStringLiteral("about"));
  about->setShortcut(QKeySequence(Qt::Key_F1));
  about->setShortcutContext(Qt::WindowShortcut);
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(about, &QAction::triggered, this, &MainWindow::ShowAboutBox);

  connect(recordingList_, &QListWidget::itemSelectionChanged, this,
          &MainWindow::OnRecordingSelChange);
  connect(mergeButton_, &QPushButton::clicked, this, &MainWindow::OnMerge);
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(browseButton_, &QPushButton::clicked, this, &MainWindow::OnBrowseOutputFile);
  connect(outputFile_, &QLineEdit::textChanged, this, &MainWindow::OnOutputFileChange);
  connect(stopButton_, &QPushButton::clicked, this, [this] { AskToStopMerge(); });
  connect(addButton_, &QPushButton::clicked, this, &MainWindow::OnAddRecordings);
  connect(removeButton_, &QPushButton::clicked, this, &MainWindow::OnRemoveRecording);
  connect(repairButton_, &QPushButton::clicked, this, &MainWindow::OnRepairCopy);
  // Double-click on a row cut short repairs it, as the button does (Enter stays the Merge key).
  connect(recordingList_, &QListWidget::itemDoubleClicked, this, [this] { OnRepairCopy(); });
  connect(deletePartialButton_, &QPushButton::clicked, this, &MainWindow::OnDeletePartialOutput);
  connect(tryAgainButton_, &QPushButton::clicked, this, &MainWindow::OnTryAgain);
  // Delete removes the selected recording, as Remove does.
  auto* remove = new QAction(QStringLiteral("Remove"), recordingList_);
  remove->setShortcut(QKeySequence::Delete);
  remove->setShortcutContext(Qt::WidgetShortcut);
  recordingList_->addAction(remove);
  connect(remove, &QAction::triggered, this, &MainWindow::OnRemoveRecording);
  connect(folderButton_, &QPushButton::clicked, this,
          [this] { ChooseAndShowFolder(this, dialogs_); });
  connect(recordingList_, &RecordingList::FilesDropped, this,
          [this](const QList<QByteArray>& files) {
            std::vector<std::string> paths;
            for (const QByteArray& file : files) paths.push_back(file.toStdString());
            AddFiles(paths);
          });

  // What a screen reader announces for the controls whose text does not say it.
  recordingList_->setAccessibleName(QStringLiteral("Recordings"));
  recordingList_->setAccessibleDescription(
      QStringLiteral("The recordings to merge, oldest first; files that did not load are marked"));
  channelList_->setAccessibleName(QStringLiteral("Channels"));
  channelList_->setAccessibleDescription(
      QStringLiteral("The channels of the recordings: merged, or why not"));
  infoText_->setAccessibleName(QStringLiteral("Details of the selected recording"));
  log_->setAccessibleName(QStringLiteral("Activity log"));
  progress_->setAccessibleName(QStringLiteral("Merge progress"));
  outputFile_->setAccessibleName(QStringLiteral("Output file"));
  browseButton_->setAccessibleName(QStringLiteral("Choose the output file"));
  progressFile_->setAccessibleDescription(QStringLiteral("Which file of how many is merged"));

  // Tab goes as a person reads the window: top to bottom, left to right.
  const QList<QWidget*> order = {
      recordingList_,  addButton_,  removeButton_, repairButton_, folderButton_,
      channelList_,    checkList_,  outputFile_,   browseButton_, deletePartialButton_,
      tryAgainButton_, stopButton_, closeButton_,  mergeButton_};
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  recordingList_->setFocus();

  FitToScreen();
}

void MainWindow::FitToScreen() {
  // Room for a few recordings, the details of one and long paths: 80 characters by 48 lines,
  // within the screen, leaving room for the frame and title bar that the window manager adds.
  const QFontMetrics metrics = fontMetrics();
  const QSize size(80 * metrics.averageCharWidth(), 48 * metrics.height());
  resize(WithinScreen(metrics, size).expandedTo(minimumSizeHint()));
  CentreOnScreen(*this, metrics);
}
