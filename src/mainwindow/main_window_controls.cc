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
  m_mergeButton = Button(QStringLiteral("Merge"), kMergeButton, this, button);
  m_mergeButton->setDefault(true);
  // Shown only while a merge runs.
  m_stopButton = Button(QStringLiteral("Stop"), kStopButton, this, button);
  m_stopButton->hide();
  m_closeButton = Button(QStringLiteral("Close"), kCloseButton, this, button);

  m_recordingList = Named(new RecordingList(this), kRecordingList);
  m_addButton = Button(QStringLiteral("Add..."), kAddButton, this, units.Size(50, 14));
  m_removeButton = Button(QStringLiteral("Remove"), kRemoveButton, this, units.Size(50, 14));
  m_removeButton->setEnabled(false);

  m_log = Named(new QPlainTextEdit(this), kLog);
  m_log->setReadOnly(true);
  m_log->setFocusPolicy(Qt::ClickFocus);
  // Long lines (paths, errors) wrap, anywhere if they must, instead of running off the side.
  m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  m_log->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  m_log->hide();

  m_progress = Named(new QProgressBar(this), kProgress);
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_progress->setTextVisible(false);
  m_progress->setFixedHeight(units.Y(11));
  m_progress->hide();

  m_infoText = Named(new DetailsView(QStringLiteral("File info:"), this), kInfoText);
  m_infoText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_infoText->setWordWrap(true);
  m_infoText->setTextFormat(Qt::PlainText);
  // As large as the layout makes it: long texts wrap or are cut, but never widen the window.
  m_infoText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

  m_status = Named(new StatusLine(this), kStatus);
  m_status->setTextFormat(Qt::PlainText);

  m_outputFile = Named(new QLineEdit(this), kOutputFile);
  m_outputName = std::make_unique<OutputName>(*m_outputFile);

  m_channelList = Named(new QListWidget(this), kChannelList);
  m_channelList->setSelectionMode(QAbstractItemView::NoSelection);
  m_channelList->setFixedWidth(units.X(67));

  auto* outputLabel = Named(new QLabel(QStringLiteral("Output file:"), this), kOutputFileLabel);
  m_browseButton = Button(QStringLiteral("..."), kBrowseButton, this, units.Size(20, 14));
  m_browseButton->setMaximumWidth(units.X(20));

  // The layout of the dialog template, growing where the content is: the recording list, the
  // check list and details, the log.
  auto* window = new QVBoxLayout(this);
  window->setContentsMargins(units.X(7), units.Y(7), units.X(7), units.Y(7));
  window->setSpacing(units.Y(4));
  auto* recordings = new QHBoxLayout;
  recordings->addWidget(m_recordingList, 1);
  auto* setButtons = new QVBoxLayout;
  setButtons->addWidget(m_addButton);
  setButtons->addWidget(m_removeButton);
  setButtons->addStretch(1);
  recordings->addLayout(setButtons);
  window->addLayout(recordings, 82);

  auto* middle = new QGridLayout;
  middle->setHorizontalSpacing(units.X(5));
  middle->addWidget(m_channelList, 0, 0);
  middle->addWidget(m_infoText, 0, 1);
  middle->addWidget(m_log, 0, 0, 1, 2);
  middle->setColumnStretch(1, 1);
  window->addLayout(middle, 221);
  window->addWidget(m_progress);
  window->addWidget(m_status);

  auto* output = new QHBoxLayout;
  output->addWidget(outputLabel);
  output->addWidget(m_outputFile, 1);
  output->addWidget(m_browseButton);
  window->addLayout(output);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_stopButton);
  buttons->addWidget(m_closeButton);
  buttons->addWidget(m_mergeButton);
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

  connect(m_recordingList, &QListWidget::itemSelectionChanged, this,
          &MainWindow::OnRecordingSelChange);
  connect(m_mergeButton, &QPushButton::clicked, this, &MainWindow::OnMerge);
  connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_browseButton, &QPushButton::clicked, this, &MainWindow::OnBrowseOutputFile);
  connect(m_outputFile, &QLineEdit::textChanged, this, &MainWindow::OnOutputFileChange);
  connect(m_stopButton, &QPushButton::clicked, this, &MainWindow::AskToStopMerge);
  connect(m_addButton, &QPushButton::clicked, this, &MainWindow::OnAddRecordings);
  connect(m_removeButton, &QPushButton::clicked, this, &MainWindow::OnRemoveRecording);
  connect(m_recordingList, &RecordingList::FilesDropped, this,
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
