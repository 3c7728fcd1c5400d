/*
 * Builds the folder page: the folder's name, a table of groups, a log, a progress bar, a status
 * line and four buttons. Each user action goes to the WindowModel (the check of a group, a button
 * press, activating a row), and then the changed callback runs so that the owner can redraw. Draw
 * applies a FolderPageView to every control. It adds only the log lines it has not shown yet, and
 * starts the log over whenever the generation number changes.
 */
#include "mainwindow/folder/folder_page_widget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

#include "mainwindow/control_names.h"
#include "mainwindow/folder/group_table.h"
#include "mainwindow/widgets/text_conversion.h"
#include "window_model/window_model.h"

namespace {

// The same pointer is returned, so a widget can be created and named in one expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QPushButton* Button(const char* name, QWidget* parent) {
  auto* button = Named(new QPushButton(parent), name);
  // Enter on the table opens a group; it must not press a button as well.
  button->setAutoDefault(false);
  return button;
}

// Text, enabled state and visibility all come from the view, so the model alone decides which
// buttons appear.
void Apply(QPushButton& button, const ButtonView& view) {
  button.setText(FromPath(view.text));
  button.setEnabled(view.enabled);
  button.setVisible(view.shown);
}

}  // namespace

FolderPageWidget::FolderPageWidget(WindowModel& model, std::function<void()> changed,
                                   QWidget* parent)
    : QWidget(parent), model_(model), changed_(std::move(changed)) {
  CreateControls();
}

void FolderPageWidget::CreateControls() {
  folderLabel_ = new QLabel(this);
  folderLabel_->setTextFormat(Qt::PlainText);
  // Horizontal size is ignored, so a long folder path is cut off rather than widening the window.
  folderLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  // A check changed in the table is written to the model first, and then the owner is told.
  table_ = new GroupTable(
      [this](int row, bool checked) {
        model_.Folder().SetChecked(row, checked);
        changed_();
      },
      this);
  groups_ = Named(new QTableView(this), kFolderGroups);
  groups_->setModel(table_);
  groups_->setSelectionBehavior(QAbstractItemView::SelectRows);
  groups_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab leaves the table for the next control instead of moving from cell to cell.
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
  // The end of a run and what is checked can take more than the page's width: said whole.
  status_->setWordWrap(true);

  mergeButton_ = Button(kFolderMergeButton, this);
  stopButton_ = Button(kFolderStopButton, this);
  backButton_ = Button(kFolderBackButton, this);
  closeButton_ = Button(kFolderCloseButton, this);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(folderLabel_);
  // The table gets three parts of the spare height and the log two.
  page->addWidget(groups_, 3);
  page->addWidget(log_, 2);
  page->addWidget(progress_);
  page->addWidget(status_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(backButton_);
  buttons->addStretch(1);
  buttons->addWidget(stopButton_);
  buttons->addWidget(closeButton_);
  buttons->addWidget(mergeButton_);
  page->addLayout(buttons);

  // Every button runs its model event and then changed_, in that order, so the redraw sees the
  // event's effect.
  const auto on = [this](QPushButton* button, auto event) {
    connect(button, &QPushButton::clicked, this, [this, event] {
      event();
      changed_();
    });
  };
  on(mergeButton_, [this] { model_.Folder().MergePressed(); });
  on(stopButton_, [this] { model_.Folder().StopPressed(); });
  on(backButton_, [this] { model_.BackToRecordings(); });
  on(closeButton_, [this] { model_.CloseAsked(); });
  // Double-click and Enter open a group.
  connect(groups_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
    model_.OpenGroup(index.row());
    changed_();
  });
}

QWidget* FolderPageWidget::Groups() const {
  return groups_;
}

void FolderPageWidget::Draw(const FolderPageView& view, const std::vector<std::string>& log,
                            uint64_t generation) {
  folderLabel_->setText(QStringLiteral("Folder: ") + FromPath(view.folder));
  // Columns are fitted to their contents only when the first rows arrive, so later redraws keep
  // any widths a person has set.
  const bool wasEmpty = table_->rowCount() == 0;
  table_->Show(view.groups);
  if (wasEmpty && table_->rowCount() > 0) groups_->resizeColumnsToContents();
  status_->setText(FromPath(view.status));
  progress_->setVisible(view.progress_shown);
  if (view.progress_shown) {
    // A scan's length is unknown: the bar only says that it goes on.
    progress_->setRange(0, view.progress_busy ? 0 : FolderPage::kProgressSteps);
    progress_->setValue(view.progress);
  }
  Apply(*mergeButton_, view.merge);
  Apply(*stopButton_, view.stop);
  Apply(*backButton_, view.back);
  Apply(*closeButton_, view.close);
  // A new generation means a new log, so the old lines are cleared and counting starts from zero.
  if (generation != logGeneration_) {
    log_->clear();
    logGeneration_ = generation;
    logLines_ = 0;
  }
  for (; logLines_ < log.size(); ++logLines_) log_->appendPlainText(FromPath(log[logLines_]));
}
