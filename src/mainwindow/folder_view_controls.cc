// The folder view's controls and their layout.
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "mainwindow/batch_table.h"
#include "mainwindow/folder_view.h"
#include "mainwindow/program_icon.h"
#include "mainwindow/screen_fit.h"
#include "mainwindow/text_conversion.h"

namespace {

// The object name comes from the `kFolder*` constants, which let tests and tools find the control
// by name. The same pointer is returned so that the call can wrap a `new` expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
  auto* button = Named(new QPushButton(text, parent), name);
  // Enter on the table opens a group; it must not press a button as well.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// Builds every control as a child of the view, lays them out from top to bottom and connects their
// signals. The constructor calls this before Scan, because Scan and ShowStage use the status
// label, the progress bar and the buttons.
void FolderView::CreateControls() {
  setWindowTitle(QStringLiteral("KorMerge - Merge a folder"));
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);

  // Plain text keeps a path from being read as markup, and the Ignored horizontal policy keeps a
  // long path from widening the window.
  folderLabel_ = new QLabel(QStringLiteral("Folder: ") + FromPath(folder_), this);
  folderLabel_->setTextFormat(Qt::PlainText);
  folderLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  table_ = new BatchTable(this);
  groups_ = Named(new QTableView(this), kFolderGroups);
  groups_->setModel(table_);
  groups_->setSelectionBehavior(QAbstractItemView::SelectRows);
  groups_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab moves the focus out of the table instead of from cell to cell.
  groups_->setTabKeyNavigation(false);
  groups_->verticalHeader()->hide();
  groups_->horizontalHeader()->setStretchLastSection(true);
  groups_->setWordWrap(false);
  groups_->setAccessibleName(QStringLiteral("Groups"));

  log_ = Named(new QPlainTextEdit(this), kFolderLog);
  log_->setReadOnly(true);
  log_->setAccessibleName(QStringLiteral("Log"));
  log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  log_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

  progress_ = Named(new QProgressBar(this), kFolderProgress);
  progress_->setTextVisible(false);
  status_ = Named(new QLabel(this), kFolderStatus);
  status_->setTextFormat(Qt::PlainText);
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  mergeButton_ = Button(QStringLiteral("&Merge checked"), kFolderMergeButton, this);
  stopButton_ = Button(QStringLiteral("Stop"), kFolderStopButton, this);
  closeButton_ = Button(QStringLiteral("Close"), kFolderCloseButton, this);

  auto* window = new QVBoxLayout(this);
  window->addWidget(folderLabel_);
  // The table and the log share the spare height 3 to 2.
  window->addWidget(groups_, 3);
  window->addWidget(log_, 2);
  window->addWidget(progress_);
  window->addWidget(status_);
  auto* buttons = new QHBoxLayout;
  // The stretch pushes the buttons to the right, in the order Stop, Close, Merge.
  buttons->addStretch(1);
  buttons->addWidget(stopButton_);
  buttons->addWidget(closeButton_);
  buttons->addWidget(mergeButton_);
  window->addLayout(buttons);

  // Double-click and Enter open a group.
  connect(groups_, &QAbstractItemView::activated, this,
          [this](const QModelIndex& index) { OpenGroup(index.row()); });
  connect(mergeButton_, &QPushButton::clicked, this, &FolderView::MergeChecked);
  connect(stopButton_, &QPushButton::clicked, this, &FolderView::Stop);
  // `reject` goes through the `done` override, so Close during a run asks to stop.
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);

  // Room for the six columns with a long output path, and a few groups and log lines.
  const QFontMetrics metrics = fontMetrics();
  // The size is 120 average characters wide and 40 lines high, then fitted to the screen, and it
  // is never made smaller than the minimum size hint.
  const QSize size(120 * metrics.averageCharWidth(), 40 * metrics.height());
  resize(WithinScreen(metrics, size).expandedTo(minimumSizeHint()));
}
