/*
 * Builds the recordings page's controls and layout, then connects each control's signals to calls
 * on the WindowModel or its RecordingsPage through Forward, which runs the call and then
 * `changed`. Draw copies a RecordingsView into every control with drawing_ set, so the signals the
 * controls emit while being updated reach Forward and are dropped instead of going back to the
 * model. The log grows by appending: DrawLog remembers the generation and how many lines it has
 * shown, and clears only on a new generation. Which button Enter presses follows the buttons the
 * view shows.
 */
#include "mainwindow/recordings/recordings_page_widget.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>
#include <utility>

#include "mainwindow/control_names.h"
#include "mainwindow/recordings/channel_list.h"
#include "mainwindow/recordings/check_list.h"
#include "mainwindow/recordings/details_view.h"
#include "mainwindow/recordings/output_edit.h"
#include "mainwindow/recordings/recording_list.h"
#include "mainwindow/recordings/status_line.h"
#include "mainwindow/widgets/text_conversion.h"
#include "window_model/window_model.h"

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

QPushButton* Button(const char* name, QWidget* parent) {
  auto* button = Named(new QPushButton(parent), name);
  // Enter presses the button that has the focus; the page's default button when none has.
  button->setAutoDefault(true);
  return button;
}

// Hides a control that comes and goes while keeping its room, so that nothing around it moves.
void KeepRoomWhenHidden(QWidget& widget) {
  QSizePolicy policy = widget.sizePolicy();
  // With this set, the layout still reserves the widget's size while it is hidden.
  policy.setRetainSizeWhenHidden(true);
  widget.setSizePolicy(policy);
}

// Every draw sets all three properties, so a button's state comes entirely from its ButtonView.
void Apply(QPushButton& button, const ButtonView& view) {
  button.setText(FromPath(view.text));
  button.setEnabled(view.enabled);
  button.setVisible(view.shown);
}

}  // namespace

RecordingsPageWidget::RecordingsPageWidget(WindowModel& model, std::function<void()> changed,
                                           QWidget* parent)
    : QWidget(parent), model_(model), changed_(std::move(changed)) {
  // CreateControls must run first, because Connect uses the pointers it fills in.
  CreateControls();
  Connect();
}

// The destructor is defined here, where OutputEdit is a complete type, so that
// unique_ptr<OutputEdit> can delete it; the header has only a forward declaration.
RecordingsPageWidget::~RecordingsPageWidget() = default;

void RecordingsPageWidget::CreateControls() {
  // This is the unit for fixed widths. At 7 pixels, the channel list is 182 pixels wide and the
  // browse button at most 35.
  const int character = fontMetrics().averageCharWidth();
  mergeButton_ = Button(kMergeButton, this);
  stopButton_ = Button(kStopButton, this);
  closeButton_ = Button(kCloseButton, this);
  deletePartialButton_ = Button(kDeletePartialButton, this);
  keepPartialButton_ = Button(kKeepPartialButton, this);
  tryAgainButton_ = Button(kTryAgainButton, this);
  newMergeButton_ = Button(kNewMergeButton, this);
  openFolderButton_ = Button(kOpenFolderButton, this);

  recordingList_ = Named(new RecordingList(this), kRecordingList);
  addButton_ = Button(kAddButton, this);
  removeButton_ = Button(kRemoveButton, this);
  repairButton_ = Button(kRepairButton, this);
  KeepRoomWhenHidden(*repairButton_);
  folderButton_ = Button(kMergeFolderButton, this);
  backToFolderButton_ = Button(kBackToFolderButton, this);

  log_ = Named(new QPlainTextEdit(this), kLog);
  log_->setReadOnly(true);
  log_->setFocusPolicy(Qt::ClickFocus);
  // Long lines (paths, errors) wrap, anywhere if they must, instead of running off the side.
  log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  log_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // The log starts hidden; Draw shows it when log_shown is set.
  log_->hide();

  progress_ = Named(new QProgressBar(this), kProgress);
  // Draw passes view.progress on this 0 to 100 scale.
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progressFile_ = Named(new QLabel(this), kProgressFile);
  // Wide enough for any count, so that the bar does not jump from file to file.
  progressFile_->setMinimumWidth(
      fontMetrics().horizontalAdvance(QStringLiteral("File 999 of 999")));
  // The progress row keeps its height when hidden, so the status and buttons below it do not move.
  KeepRoomWhenHidden(*progress_);
  KeepRoomWhenHidden(*progressFile_);

  // The initial text stays only until the first Draw sets the details.
  infoText_ = Named(new DetailsView(QStringLiteral("File info:"), this), kInfoText);
  infoText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  infoText_->setWordWrap(true);
  infoText_->setTextFormat(Qt::PlainText);
  // As large as the layout makes it: long texts wrap or are cut, but never widen the window.
  infoText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

  status_ = Named(new StatusLine(this), kStatus);
  status_->setTextFormat(Qt::PlainText);
  checkList_ = Named(new CheckList(this), kCheckList);

  outputFile_ = Named(new QLineEdit(this), kOutputFile);
  // OutputEdit keeps a reference to outputFile_, so it is created after the edit, and the page
  // owns both.
  outputName_ = std::make_unique<OutputEdit>(*outputFile_);

  channelList_ = Named(new ChannelList(this), kChannelList);
  // Room for a name and a short reason; a longer reason wraps.
  channelList_->setFixedWidth(26 * character);
  auto* recordingsHeading = Heading(QStringLiteral("Recordings, oldest first:"), kRecordingsHeading,
                                    recordingList_, this);
  // These headings are kept as members because Draw hides them together with the channel list and
  // the details.
  channelsHeading_ = Heading(QStringLiteral("Channels:"), kChannelsHeading, channelList_, this);
  detailsHeading_ =
      Heading(QStringLiteral("Selected recording:"), kDetailsHeading, infoText_, this);

  auto* outputLabel = Named(new QLabel(QStringLiteral("&Output file:"), this), kOutputFileLabel);
  outputLabel->setBuddy(outputFile_);
  browseButton_ = Button(kBrowseButton, this);
  browseButton_->setMaximumWidth(5 * character);

  // Growing where the content is: the recording list, the check list and details, the log.
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(recordingsHeading);
  auto* recordings = new QHBoxLayout;
  recordings->addWidget(recordingList_, 1);
  auto* setButtons = new QVBoxLayout;
  for (QPushButton* button :
       {addButton_, removeButton_, repairButton_, folderButton_, backToFolderButton_})
    setButtons->addWidget(button);
  setButtons->addStretch(1);
  recordings->addLayout(setButtons);
  page->addLayout(recordings, 1);

  auto* middle = new QGridLayout;
  middle->addWidget(channelsHeading_, 0, 0);
  middle->addWidget(detailsHeading_, 0, 1);
  middle->addWidget(channelList_, 1, 0);
  middle->addWidget(infoText_, 1, 1);
  // The log spans both rows and both columns, the same cells as the headings, channel list and
  // details. Draw shows them through log_shown and choosing_shown.
  middle->addWidget(log_, 0, 0, 2, 2);
  // Extra width goes to the details, since the channel list has a fixed width.
  middle->setColumnStretch(1, 1);
  middle->setRowStretch(1, 1);
  // With stretch 3 against the recordings' 1, this grid gets three quarters of the extra height.
  // The check list, progress, status and output rows keep their own heights.
  page->addLayout(middle, 3);
  page->addWidget(checkList_);
  auto* progressRow = new QHBoxLayout;
  progressRow->addWidget(progress_, 1);
  progressRow->addWidget(progressFile_);
  page->addLayout(progressRow);
  page->addWidget(status_);

  auto* output = new QHBoxLayout;
  output->addWidget(outputLabel);
  output->addWidget(outputFile_, 1);
  output->addWidget(browseButton_);
  page->addLayout(output);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {deletePartialButton_, keepPartialButton_, tryAgainButton_,
                              newMergeButton_, openFolderButton_})
    buttons->addWidget(button);
  // The stretch pushes Stop, Close and Merge to the right edge and leaves the other actions on the
  // left.
  buttons->addStretch(1);
  buttons->addWidget(stopButton_);
  buttons->addWidget(closeButton_);
  buttons->addWidget(mergeButton_);
  page->addLayout(buttons);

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
      recordingList_,       addButton_,         removeButton_,   repairButton_,   folderButton_,
      backToFolderButton_,  channelList_,       checkList_,      outputFile_,     browseButton_,
      deletePartialButton_, keepPartialButton_, tryAgainButton_, newMergeButton_, openFolderButton_,
      stopButton_,          closeButton_,       mergeButton_};
  // Each call links one control to the next. The log and the details are not in this chain, and
  // the log takes focus only by click.
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

template <typename Event>
void RecordingsPageWidget::Forward(Event event) {
  // While Draw runs, the controls' own signals are not passed to the model and `changed` does not
  // run.
  if (drawing_) return;
  event();
  // `changed` runs after every forwarded event, whether or not the model changed anything.
  changed_();
}

void RecordingsPageWidget::Connect() {
  RecordingsPage& page = model_.Recordings();
  // Each button's click becomes a Forward call. The event lambda is copied into the connection.
  const auto on = [this](QPushButton* button, auto event) {
    connect(button, &QPushButton::clicked, this, [this, event] { Forward(event); });
  };
  // These lambdas keep a reference to the page that Recordings returned when Connect ran.
  on(addButton_, [&page] { page.AddPressed(); });
  on(removeButton_, [&page] { page.RemovePressed(); });
  on(repairButton_, [&page] { page.RepairPressed(); });
  on(folderButton_, [this] { model_.FolderPressed(); });
  on(backToFolderButton_, [this] { model_.BackToFolder(); });
  on(browseButton_, [&page] { page.BrowsePressed(); });
  on(mergeButton_, [&page] { page.MergePressed(); });
  on(stopButton_, [&page] { page.StopPressed(); });
  on(closeButton_, [this] { model_.CloseAsked(); });
  on(deletePartialButton_, [&page] { page.DeletePartialPressed(); });
  on(keepPartialButton_, [&page] { page.KeepPartialPressed(); });
  on(tryAgainButton_, [&page] { page.TryAgainPressed(); });
  on(newMergeButton_, [&page] { page.NewMergePressed(); });
  on(openFolderButton_, [&page] { page.OpenFolderPressed(); });

  connect(recordingList_, &QListWidget::itemSelectionChanged, this, [this, &page] {
    // "Nothing selected" reaches the model as row -1.
    const bool selected = !recordingList_->selectedItems().isEmpty();
    Forward([this, &page, selected] {
      page.RowSelected(selected ? recordingList_->currentRow() : -1);
    });
  });
  // Double-click on a row cut short repairs it, as the button does (Enter stays the Merge key).
  connect(recordingList_, &QListWidget::itemDoubleClicked, this, [this, &page] {
    // The row passed is the current row, the one the double-click just made current.
    Forward([this, &page] { page.RowActivated(recordingList_->currentRow()); });
  });
  connect(recordingList_, &RecordingList::FilesDropped, this,
          [this, &page](const QList<QByteArray>& files) {
            std::vector<std::string> paths;
            // The bytes are copied unchanged, without text conversion, so paths that are not UTF-8
            // reach the model as they were.
            for (const QByteArray& file : files) paths.push_back(file.toStdString());
            // The paths are captured by value, because the signal's list exists only while the
            // signal runs.
            Forward([&page, paths] { page.FilesDropped(paths); });
          });
  // Delete removes the selected recording, as Remove does.
  auto* remove = new QAction(QStringLiteral("Remove"), recordingList_);
  remove->setShortcut(QKeySequence::Delete);
  // Delete acts only while the list has the focus, so Delete in the output edit still edits text.
  remove->setShortcutContext(Qt::WidgetShortcut);
  recordingList_->addAction(remove);
  connect(remove, &QAction::triggered, this,
          [this, &page] { Forward([&page] { page.RemovePressed(); }); });
  connect(outputFile_, &QLineEdit::textChanged, this, [this, &page] {
    // Text set by OutputEdit::Show is the program's own, not typed, and is not reported as typed.
    if (outputName_->Showing()) return;
    // While the text is still what Show put there, Bytes returns the model's original bytes.
    Forward([this, &page] { page.OutputTyped(outputName_->Bytes()); });
  });
  connect(checkList_, &CheckList::RowActivated, this,
          [this, &page](int row) { Forward([&page, row] { page.CheckActivated(row); }); });
}

QWidget* RecordingsPageWidget::FocusTarget(Focusable control) const {
  switch (control) {
    case Focusable::kRecordings:
      return recordingList_;
    case Focusable::kOutputName:
      return outputFile_;
    case Focusable::kStopMerge:
      return stopButton_;
    case Focusable::kCloseWindow:
      return closeButton_;
    case Focusable::kDeleteIncomplete:
      return deletePartialButton_;
    // No control on this page stands for the group table.
    case Focusable::kGroupTable:
      return nullptr;
  }
  // This is reached only for a value outside the listed cases.
  return nullptr;
}

QPushButton* RecordingsPageWidget::DefaultButton() const {
  // Delete partial is the default only while it and Keep partial are both visible; otherwise Merge
  // is, even when Merge is hidden or disabled. keyPressEvent checks for that. Because isVisible is
  // false while the page itself is hidden, Merge is the default then.
  if (deletePartialButton_->isVisible() && keepPartialButton_->isVisible())
    return deletePartialButton_;
  return mergeButton_;
}

void RecordingsPageWidget::keyPressEvent(QKeyEvent* event) {
  // Both the main Return key and the keypad Enter key count.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  QPushButton* button = DefaultButton();
  // With a modifier held, or when the default button is hidden or disabled, the key goes to
  // QWidget's handling instead.
  if (!enter || event->modifiers() != Qt::NoModifier || !button->isVisible() ||
      !button->isEnabled()) {
    return QWidget::keyPressEvent(event);
  }
  // click emits clicked, so the press reaches the model through Forward, the same as a mouse
  // click.
  button->click();
}

void RecordingsPageWidget::Draw(const RecordingsView& view, const std::vector<std::string>& log,
                                uint64_t logGeneration) {
  // The flag covers the whole draw and is cleared at its end.
  drawing_ = true;
  recordingList_->Show(view.recordings);
  recordingList_->setEnabled(view.recordings_enabled);
  // The selection is changed only when it disagrees with the view, so an unchanged draw emits no
  // selection signal. For example, if view.selected is -1 while row 2 is selected, the selection
  // is cleared. If row 2 is current but not selected and the view says 2, setCurrentRow selects
  // it.
  if (view.selected != recordingList_->currentRow() ||
      recordingList_->selectedItems().isEmpty() != (view.selected < 0)) {
    if (view.selected < 0) {
      recordingList_->clearSelection();
    } else {
      recordingList_->setCurrentRow(view.selected);
    }
  }
  channelList_->Show(view.channels);
  // The details and their tips are set together, so that each tip matches its line.
  infoText_->setText(FromPath(view.details));
  QStringList tips;
  for (const std::string& tip : view.detail_tips) tips << FromPath(tip);
  infoText_->SetLineTips(tips);
  // The casts give the initializer list a single element type.
  for (QWidget* shown :
       {static_cast<QWidget*>(channelList_), static_cast<QWidget*>(infoText_),
        static_cast<QWidget*>(channelsHeading_), static_cast<QWidget*>(detailsHeading_)})
    shown->setVisible(view.choosing_shown);
  checkList_->Show(view.checks);
  status_->Show(FromPath(view.status));
  status_->setToolTip(FromPath(view.status_tip));
  // Show leaves the edit alone when the bytes are unchanged, so the text being typed and the caret
  // stay where they are.
  outputName_->Show(view.output);
  outputFile_->setEnabled(view.output_enabled);
  outputFile_->setToolTip(FromPath(view.output_tip));
  progress_->setVisible(view.progress_shown);
  // The value is set even while the bar is hidden.
  progress_->setValue(view.progress);
  progressFile_->setVisible(view.progress_shown);
  progressFile_->setText(FromPath(view.progress_file));
  log_->setVisible(view.log_shown);
  DrawLog(log, logGeneration);
  const std::pair<QPushButton*, const ButtonView*> buttons[] = {
      {addButton_, &view.add},
      {removeButton_, &view.remove},
      {repairButton_, &view.repair},
      {folderButton_, &view.folder},
      {backToFolderButton_, &view.back_to_folder},
      {browseButton_, &view.browse},
      {mergeButton_, &view.merge},
      {stopButton_, &view.stop},
      {closeButton_, &view.close},
      {deletePartialButton_, &view.delete_partial},
      {keepPartialButton_, &view.keep_partial},
      {tryAgainButton_, &view.try_again},
      {newMergeButton_, &view.new_merge},
      {openFolderButton_, &view.open_folder}};
  // Buttons are applied before the defaults below, because DefaultButton reads their visibility.
  for (const auto& [button, state] : buttons) Apply(*button, *state);
  mergeButton_->setDefault(DefaultButton() == mergeButton_);
  deletePartialButton_->setDefault(DefaultButton() == deletePartialButton_);
  drawing_ = false;
}

void RecordingsPageWidget::DrawLog(const std::vector<std::string>& log, uint64_t generation) {
  if (generation != logGeneration_) {
    log_->clear();
    logGeneration_ = generation;
    logLines_ = 0;
  }
  // This returns when there are no new lines, including when the log got shorter without a new
  // generation.
  if (logLines_ >= log.size()) return;
  // A cursor of its own at the end: a click or a selection in the log never moves where the
  // next line goes.
  QScrollBar* scroll = log_->verticalScrollBar();
  // This is measured before the insertion, which raises the maximum.
  const bool following = scroll->value() == scroll->maximum();
  QTextCursor end(log_->document());
  end.movePosition(QTextCursor::End);
  QString lines;
  for (; logLines_ < log.size(); ++logLines_) lines += FromPath(log[logLines_]) + QLatin1Char('\n');
  // All the new lines are inserted in a single call.
  end.insertText(lines);
  // Whoever reads the newest lines keeps seeing them; whoever scrolled back stays there.
  if (following) scroll->setValue(scroll->maximum());
}
