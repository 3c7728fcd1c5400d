#include "mainwindow/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QStackedWidget>
#include <memory>

#include "mainwindow/about_box.h"
#include "mainwindow/dialogs.h"
#include "mainwindow/folder/folder_page_widget.h"
#include "mainwindow/recordings/recordings_page_widget.h"
#include "mainwindow/widgets/path_bytes.h"
#include "mainwindow/widgets/program_icon.h"
#include "mainwindow/widgets/screen_fit.h"
#include "mainwindow/widgets/text_conversion.h"
#include "mainwindow/work/queued_observers.h"
#include "merge/merge_engine.h"
#include "repair/repair.h"
#include "window_model/window_files.h"

MainWindow::MainWindow(Dialogs& dialogs, platform::FileSystem& files)
    : dialogs_(dialogs), files_(files), model_(files) {
  CreateControls();
  Draw();
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateControls() {
  setWindowIcon(ProgramIcon());
  pages_ = new QStackedWidget(this);
  recordingsPage_ = new RecordingsPageWidget(
      model_, [this] { Dispatch(); }, pages_);
  folderPage_ = new FolderPageWidget(
      model_, [this] { Dispatch(); }, pages_);
  pages_->addWidget(recordingsPage_);
  pages_->addWidget(folderPage_);
  setCentralWidget(pages_);
  const int margin = fontMetrics().averageCharWidth();
  pages_->setContentsMargins(margin, margin, margin, margin);

  // Linux window managers keep the window menu to themselves: the about box sits in the
  // window's context menu and on F1.
  auto* about = new QAction(QStringLiteral("&About KorMerge..."), this);
  about->setObjectName(QStringLiteral("about"));
  about->setShortcut(QKeySequence(Qt::Key_F1));
  about->setShortcutContext(Qt::WindowShortcut);
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(about, &QAction::triggered, this, &MainWindow::ShowAboutBox);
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

void MainWindow::Open(const std::vector<std::string>& files) {
  model_.Recordings().Open(files);
  model_.BackToRecordings();
  Dispatch();
}

void MainWindow::ShowFolder(const std::string& folder) {
  model_.ShowFolder(folder);
  Dispatch();
}

void MainWindow::ShowAboutBox() {
  AboutBox about(this);
  dialogs_.RunModal(about);
}

void MainWindow::Dispatch() {
  for (std::vector<Request> requests = model_.TakeRequests(); !requests.empty();
       requests = model_.TakeRequests()) {
    for (Request& request : requests) Run(request);
  }
  Draw();
}

void MainWindow::Draw() {
  setWindowTitle(FromPath(model_.Title()));
  pages_->setCurrentIndex(model_.CurrentPage() == Page::kFolder ? 1 : 0);
  const RecordingsPage& recordings = model_.Recordings();
  recordingsPage_->Draw(model_.RecordingsPageView(), recordings.Log(), recordings.LogGeneration());
  const FolderPage& folder = model_.Folder();
  folderPage_->Draw(folder.View(), folder.Log(), folder.LogGeneration());
}

void MainWindow::Run(Request& request) {
  RecordingsPage& page = model_.Recordings();
  if (auto* ask = std::get_if<request::Ask>(&request)) {
    model_.Answer(ask->id, dialogs_.Ask(this, ask->id, ask->question));
  } else if (auto* withdraw = std::get_if<request::Withdraw>(&request)) {
    dialogs_.Withdraw(withdraw->id);
  } else if (auto* choose = std::get_if<request::ChooseFiles>(&request)) {
    const FileChoice choice =
        dialogs_.ChooseFilesToMerge(this, FromPath(choose->title), FromPath(choose->folder));
    std::vector<std::string> paths;
    for (const QString& path : choice.paths) paths.push_back(PathBytes(path, files_));
    if (choice.accepted) page.FilesChosen(paths);
  } else if (auto* output = std::get_if<request::ChooseOutput>(&request)) {
    const std::optional<QString> chosen =
        dialogs_.ChooseOutputFile(this, FromPath(output->start), FromPath(output->title));
    page.OutputChosen(output->purpose,
                      chosen ? std::optional(PathBytes(*chosen, files_)) : std::nullopt);
  } else if (auto* folder = std::get_if<request::ChooseFolder>(&request)) {
    const std::optional<QString> chosen = dialogs_.ChooseFolder(this, FromPath(folder->folder));
    model_.FolderChosen(chosen ? std::optional(PathBytes(*chosen, files_)) : std::nullopt);
  } else if (auto* tell = std::get_if<request::Tell>(&request)) {
    dialogs_.Tell(this, FromPath(tell->text), tell->warning);
  } else if (auto* start = std::get_if<request::StartMerge>(&request)) {
    Run(*start);
  } else if (std::holds_alternative<request::StopMerge>(request)) {
    merge_.AskToStop();
  } else if (auto* read = std::get_if<request::ReadWholePlan>(&request)) {
    auto plan = std::make_shared<MergePlan>();
    wholePlan_.Start([files = read->files, plan, &fs = files_](
                         const StopRequest& stop) { *plan = WholePlanOf(files, fs, stop); },
                     [this, generation = read->generation, plan] {
                       model_.Recordings().WholePlanRead(generation, std::move(*plan));
                       Dispatch();
                     });
  } else if (std::holds_alternative<request::StopWholePlan>(request)) {
    wholePlan_.Stop();
  } else if (auto* plan = std::get_if<request::PlanRepairs>(&request)) {
    auto plans = std::make_shared<std::vector<RepairPlan>>();
    repairPlanning_.Start(
        [files = plan->files, plans, &fs = files_](const StopRequest& stop) {
          // The same decision as `kormerge-cli check` and `repair` make.
          for (const std::string& file : files) plans->push_back(PlanRepair(file, fs, &stop));
        },
        [this, generation = plan->generation, plans] {
          model_.Recordings().RepairsPlanned(generation, std::move(*plans));
          Dispatch();
        });
  } else if (auto* repair = std::get_if<request::StartRepair>(&request)) {
    auto result = std::make_shared<RepairResult>();
    repairing_.Start(
        [path = repair->path, output = repair->output, result,
         &fs = files_](const StopRequest& stop) {
          *result = Repair(path, output, RepairOptions{.file_system = &fs, .stop = &stop});
        },
        [this, path = repair->path, output = repair->output, result] {
          model_.Recordings().RepairEnded(path, output, *result);
          Dispatch();
        });
  } else if (std::holds_alternative<request::StopRepair>(request)) {
    // What it staged is removed as it stops.
    repairing_.Stop();
  } else if (auto* remove = std::get_if<request::DeleteFile>(&request)) {
    page.FileDeleted(remove->path, files_.RemoveFile(remove->path));
  } else if (auto* open = std::get_if<request::OpenFolder>(&request)) {
    dialogs_.ShowFolder(FromPath(open->folder));
  } else if (auto* scan = std::get_if<request::ScanFolder>(&request)) {
    Run(*scan);
  } else if (auto* merge = std::get_if<request::MergeGroups>(&request)) {
    Run(*merge);
  } else if (std::holds_alternative<request::StopGroups>(request)) {
    batch_.AskToStop();
  } else if (auto* focus = std::get_if<request::Focus>(&request)) {
    Draw();
    QWidget* target = focus->control == Focusable::kGroupTable
                          ? folderPage_->Groups()
                          : recordingsPage_->FocusTarget(focus->control);
    if (target != nullptr) target->setFocus();
  } else if (std::holds_alternative<request::Close>(request)) {
    closing_ = true;
    close();
  }
}

void MainWindow::Run(request::StartMerge& start) {
  auto merged = std::make_shared<bool>(false);
  auto report = std::make_shared<MergeReport>();
  merge_.Start(
      [this, job = std::move(start.job), merged, report](const StopRequest& stop) mutable {
        QueuedMergeObserver observer(*this, mergeEvents_, stop);
        // The recordings shown are the ones merged: a file changed since it was loaded fails it.
        *merged = MergeRecordings(job.output, job.files, job.selection,
                                  MergeOptions{.file_system = &files_,
                                               .report = report.get(),
                                               .observer = &observer,
                                               .expected_inputs = &job.loaded,
                                               .stop = &stop});
      },
      [this, merged, report] {
        model_.Recordings().MergeEnded(*merged, *report);
        Dispatch();
      });
}

void MainWindow::Run(request::ScanFolder& scan) {
  auto batch = std::make_shared<Batch>();
  batch_.Start(
      [folder = scan.folder, batch, &fs = files_](const StopRequest& stop) {
        BatchRunOptions options;
        options.stop = &stop;
        options.file_system = &fs;
        *batch = PrepareBatch({folder}, BatchOptions{}, options);
      },
      [this, batch] {
        model_.Folder().Scanned(std::move(*batch));
        Dispatch();
      });
}

void MainWindow::Run(request::MergeGroups& merge) {
  batch_.Start(
      [this, run = std::move(merge.batch)](const StopRequest& stop) mutable {
        QueuedBatchObserver observer(*this, batchEvents_, stop);
        BatchRunOptions options;
        options.observer = &observer;
        options.stop = &stop;
        options.file_system = &files_;
        RunBatch(run, options);
      },
      [this] {
        model_.Folder().MergesEnded();
        Dispatch();
      });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The model says what must be asked first; a Close request comes back when nothing is left,
  // at once or once the answers and the work allow it.
  if (!closing_) {
    model_.CloseAsked();
    Dispatch();
  }
  if (!closing_) return event->ignore();
  QMainWindow::closeEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
    return QMainWindow::keyPressEvent(event);
  model_.EscapePressed();
  Dispatch();
}

void MainWindow::MergeEvents::OnFileStarted(size_t index, const std::string& path) {
  window_.model_.Recordings().MergeFileStarted(index, path);
  window_.Dispatch();
}

void MainWindow::MergeEvents::OnLine(LineKind kind, const std::string& text) {
  window_.model_.Recordings().MergeLine(kind, text);
  window_.Dispatch();
}

void MainWindow::MergeEvents::OnPosition(int32_t percent) {
  window_.model_.Recordings().MergePosition(percent);
  window_.Dispatch();
}

platform::Answer MainWindow::MergeEvents::AskAboutNewerRelease(
    const NewerReleaseQuestion& question) {
  window_.model_.Recordings().NewerReleaseAsked(question);
  window_.Dispatch();
  return window_.model_.Recordings().NewerReleaseAnswer();
}

void MainWindow::BatchEvents::OnGroupStarted(size_t index, const BatchGroup& group) {
  window_.model_.Folder().GroupStarted(index, group);
  window_.Dispatch();
}

void MainWindow::BatchEvents::OnGroupLine(size_t index, const std::string&, LineKind,
                                          const std::string& text) {
  window_.model_.Folder().GroupLine(index, text);
  window_.Dispatch();
}

void MainWindow::BatchEvents::OnGroupProgress(size_t index, uint64_t bytes_done) {
  window_.model_.Folder().GroupProgress(index, bytes_done);
  window_.Dispatch();
}

platform::Answer MainWindow::BatchEvents::AskAboutNewerRelease(
    size_t, const NewerReleaseQuestion& question) {
  window_.model_.Folder().NewerReleaseAsked(question);
  window_.Dispatch();
  return window_.model_.Folder().NewerReleaseAnswer();
}

void MainWindow::BatchEvents::OnGroupFinished(size_t index, const BatchGroup& group) {
  window_.model_.Folder().GroupFinished(index, group);
  window_.Dispatch();
}
