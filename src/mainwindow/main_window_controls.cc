// The main window's controls and their layout.
#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "mainwindow/control_ids.h"
#include "mainwindow/details_view.h"
#include "mainwindow/dialog_units.h"
#include "mainwindow/main_window.h"
#include "mainwindow/output_name.h"
#include "mainwindow/recording_list.h"
#include "mainwindow/status_line.h"

namespace {

// Sets a control's identifier as its object name, so tests and tools find it by its id.
template <typename Widget>
Widget* Named(Widget* widget, ControlId id) {
  widget->setObjectName(ControlName(id));
  return widget;
}

QPushButton* Button(const QString& text, ControlId id, QWidget* parent, QSize least) {
  auto* button = Named(new QPushButton(text, parent), id);
  button->setMinimumSize(least);
  // Enter always means Merge, whichever button has the focus.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

void MainWindow::CreateControls() {
  setWindowTitle(QStringLiteral("KorMerge"));
  // A window to resize and maximise, as any other on the desktop.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  const DialogUnits units(font());
  const QSize button = units.Size(50, 16);

  // Created in tab order.
  mergeButton_ = Button(QStringLiteral("Merge"), kMergeButton, this, button);
  mergeButton_->setDefault(true);
  // Shown only while a merge runs.
  stopButton_ = Button(QStringLiteral("Stop"), kStopButton, this, button);
  stopButton_->hide();
  closeButton_ = Button(QStringLiteral("Close"), kCloseButton, this, button);

  recordingList_ = Named(new RecordingList(this), kRecordingList);
  addButton_ = Button(QStringLiteral("Add..."), kAddButton, this, units.Size(50, 14));
  removeButton_ = Button(QStringLiteral("Remove"), kRemoveButton, this, units.Size(50, 14));
  removeButton_->setEnabled(false);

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
  progress_->setFixedHeight(units.Y(11));
  progress_->hide();

  infoText_ = Named(new DetailsView(QStringLiteral("File info:"), this), kInfoText);
  infoText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  infoText_->setWordWrap(true);
  infoText_->setTextFormat(Qt::PlainText);
  // As large as the layout makes it: long texts wrap or are cut, but never widen the window.
  infoText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

  status_ = Named(new StatusLine(this), kStatus);
  status_->setTextFormat(Qt::PlainText);

  outputFile_ = Named(new QLineEdit(this), kOutputFile);
  outputName_ = std::make_unique<OutputName>(*outputFile_);

  channelList_ = Named(new QListWidget(this), kChannelList);
  channelList_->setSelectionMode(QAbstractItemView::NoSelection);
  channelList_->setFixedWidth(units.X(67));

  auto* outputLabel = Named(new QLabel(QStringLiteral("Output file:"), this), kOutputFileLabel);
  browseButton_ = Button(QStringLiteral("..."), kBrowseButton, this, units.Size(20, 14));
  browseButton_->setMaximumWidth(units.X(20));

  // The layout of the dialog template, growing where the content is: the recording list, the
  // check list and details, the log.
  auto* window = new QVBoxLayout(this);
  window->setContentsMargins(units.X(7), units.Y(7), units.X(7), units.Y(7));
  window->setSpacing(units.Y(4));
  auto* recordings = new QHBoxLayout;
  recordings->addWidget(recordingList_, 1);
  auto* setButtons = new QVBoxLayout;
  setButtons->addWidget(addButton_);
  setButtons->addWidget(removeButton_);
  setButtons->addStretch(1);
  recordings->addLayout(setButtons);
  window->addLayout(recordings, 82);

  auto* middle = new QGridLayout;
  middle->setHorizontalSpacing(units.X(5));
  middle->addWidget(channelList_, 0, 0);
  middle->addWidget(infoText_, 0, 1);
  middle->addWidget(log_, 0, 0, 1, 2);
  middle->setColumnStretch(1, 1);
  window->addLayout(middle, 221);
  window->addWidget(progress_);
  window->addWidget(status_);

  auto* output = new QHBoxLayout;
  output->addWidget(outputLabel);
  output->addWidget(outputFile_, 1);
  output->addWidget(browseButton_);
  window->addLayout(output);

  auto* buttons = new QHBoxLayout;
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
  connect(stopButton_, &QPushButton::clicked, this, &MainWindow::AskToStopMerge);
  connect(addButton_, &QPushButton::clicked, this, &MainWindow::OnAddRecordings);
  connect(removeButton_, &QPushButton::clicked, this, &MainWindow::OnRemoveRecording);
  connect(recordingList_, &RecordingList::FilesDropped, this,
          [this](const QList<QByteArray>& files) {
            std::vector<std::string> paths;
            for (const QByteArray& file : files) paths.push_back(file.toStdString());
            AddFiles(paths);
          });

  FitToScreen();
}

void MainWindow::FitToScreen() {
  const DialogUnits units(font());
  const QScreen* screen = QGuiApplication::primaryScreen();
  QSize size = units.Size(320, 382);
  if (screen) {
    // Room for the frame and title bar that the window manager adds.
    const QSize frame(2 * units.X(4), 2 * fontMetrics().height() + units.Y(8));
    size = size.boundedTo(screen->availableGeometry().size() - frame);
  }
  resize(size.expandedTo(minimumSizeHint()));
}
