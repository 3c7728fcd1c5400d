// Pictures of the real window for the documentation, taken on an X server with a window
// manager, frames and title bars included: gui_screenshots OUTPUT_DIR SAMPLES_DIR.
// Sample recordings are written into SAMPLES_DIR (it must not hold them yet), the merged file
// too. scripts/screenshots runs it on Xvfb with openbox.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

#include "app/qt_dialogs.h"
#include "gui/controls.h"
#include "mainwindow/folder/folder_page_widget.h"
#include "mainwindow/folder/group_table.h"
#include "mainwindow/main_window.h"
#include "mainwindow/widgets/program_icon.h"
#include "platform/file_system.h"
#include "samples/sample_recordings.h"

namespace {

QDir g_output;
bool g_ok = true;

// Lets the window manager and Qt catch up: events handled for `ms` milliseconds.
void Settle(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
}

// The windows' frames on the screen, as one picture named `name`.
void Photograph(const QList<const QWidget*>& windows, const QString& name) {
  Settle(400);
  QRect area;
  for (const QWidget* window : windows) area |= window->frameGeometry();
  const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                       area.width(), area.height());
  const QString path = g_output.filePath(name);
  if (!picture.save(path)) {
    std::fprintf(stderr, "gui_screenshots: cannot write %s\n", qPrintable(path));
    g_ok = false;
    return;
  }
  std::printf("%s\n", qPrintable(path));
}

// Clicks `button` once the window has drawn what it is drawing, as a person's click comes: the
// window takes no clicks from inside its own drawing (a progress bar's valueChanged).
void ClickLater(QPushButton& button) {
  QTimer::singleShot(0, &button, [&button] { button.click(); });
}

void Place(QWidget& window) {
  window.move(40, 40);
  window.show();
  window.raise();
  window.activateWindow();
  Settle(300);
}

// The real dialogs; the about box and the questions are photographed once they are up, then
// answered (the questions with No, so the merge goes on).
class PhotographingDialogs : public QtDialogs {
 public:
  // The window the stop question is photographed over.
  const QWidget* window = nullptr;

  int RunModal(QDialog& dialog) override {
    QTimer::singleShot(0, &dialog, [&] {
      Photograph({&dialog}, QStringLiteral("kormerge-about.png"));
      dialog.accept();
    });
    return QtDialogs::RunModal(dialog);
  }

  size_t Ask(QWidget* parent, int id, const Question& question) override {
    QTimer::singleShot(0, [this, question] {
      if (!window) return;
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      Photograph({window, box}, QStringLiteral("kormerge-stop-question.png"));
      box->buttons().at(int(question.escape_answer))->click();
    });
    return QtDialogs::Ask(parent, id, question);
  }
};

// Lets the window work until `done`, or for 30 s at most.
void Await(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 30000) Settle(50);
}

std::unique_ptr<MainWindow> WindowOn(const std::vector<std::string>& files, Dialogs& dialogs) {
  auto window = std::make_unique<MainWindow>(dialogs, platform::DefaultFileSystem());
  window->Open(files);
  return window;
}

// Hovers over the first row of the check list: its whole text shows in readable lines.
void HoverOverTheFirstCheck(MainWindow& window) {
  QListWidget* checks = Control<QListWidget>(window, kCheckList);
  if (checks->count() == 0) return;
  const QPoint at = checks->visualItemRect(checks->item(0)).center();
  QHelpEvent hover(QEvent::ToolTip, at, checks->viewport()->mapToGlobal(at));
  QApplication::sendEvent(checks->viewport(), &hover);
}

const QWidget* ShownToolTip() {
  for (const QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QTipLabel") && widget->isVisible()) return widget;
  }
  return nullptr;
}

// `sizeMib` non-zero: files of about that size instead, large enough that the merge, on its own
// thread, is still running when it is photographed.
std::vector<std::string> WriteSamples(const QString& folder, double minutes, uint32_t sizeMib = 0) {
  std::vector<std::string> files;
  SampleOptions options;
  options.minutes = minutes;
  options.size_mib = sizeMib;
  for (const WrittenSample& sample :
       WriteSampleRecordings(QFile::encodeName(folder).toStdString(), options))
    files.push_back(sample.path);
  // Chosen newest first: the window lists them oldest first.
  std::reverse(files.begin(), files.end());
  return files;
}

void WithALoadFailure(const QDir& samples, const std::vector<std::string>& files) {
  std::vector<std::string> some = {
      files[1], QFile::encodeName(samples.filePath("subject01_part4.tsd")).toStdString(),
      QFile::encodeName(samples.filePath("notes.tsd")).toStdString()};
  QFile notes(samples.filePath("notes.tsd"));
  if (notes.open(QIODevice::WriteOnly)) notes.write("not a recording\n");
  notes.close();
  QtDialogs dialogs;
  const auto window = WindowOn(some, dialogs);
  Place(*window);
  Photograph({window.get()}, QStringLiteral("kormerge-load-failure.png"));
  QFile::remove(samples.filePath("notes.tsd"));
}

void WithTheOutputTaken(const QDir& samples, std::vector<std::string> files) {
  QFile old(samples.filePath("subject01_part1_merged.tsd"));
  if (old.open(QIODevice::WriteOnly)) old.write("an older merge\n");
  old.close();
  QtDialogs dialogs;
  const auto window = WindowOn(files, dialogs);
  // The window proposes a free name; the taken one is typed.
  Control<QLineEdit>(*window, kOutputFile)->setText(samples.filePath("subject01_part1_merged.tsd"));
  Place(*window);
  Photograph({window.get()}, QStringLiteral("kormerge-output-exists.png"));
  old.remove();
}

void WithLongPaths(const QDir& samples) {
  const QString folder = samples.filePath(
      "Sleep laboratory/Recordings of subject 01 (study of June 2012)/Night of 2012-06-20, "
      "bedroom 3/raw recorder files");
  std::vector<std::string> files = WriteSamples(folder, 1);
  QtDialogs dialogs;
  const auto window = WindowOn(files, dialogs);
  Place(*window);
  window->resize(820, 520);
  Control<QListWidget>(*window, kRecordingList)->setCurrentRow(1);
  Photograph({window.get()}, QStringLiteral("kormerge-long-paths.png"));
}

// Recordings of two subjects, which start together and overlap: the checks in their list, the
// first one's whole text on hover.
void WithTwoSubjects(const QDir& samples, const std::vector<std::string>& files) {
  SampleOptions options;
  options.subject = "subject02";
  options.files = 1;
  options.minutes = 2;
  const QString folder = samples.filePath("subject02");
  std::vector<std::string> mixed = {files[2], files[1]};
  for (const WrittenSample& sample :
       WriteSampleRecordings(QFile::encodeName(folder).toStdString(), options))
    mixed.push_back(sample.path);
  QtDialogs dialogs;
  const auto window = WindowOn(mixed, dialogs);
  Place(*window);
  // The whole plan (what the merge drops) is read on a thread of its own.
  Await([&] { return !window->IsReadingWholePlan(); });
  HoverOverTheFirstCheck(*window);
  Settle(300);
  if (const QWidget* tip = ShownToolTip()) {
    Photograph({window.get(), tip}, QStringLiteral("kormerge-checks.png"));
  } else {
    std::fprintf(stderr, "gui_screenshots: no tool tip on the check list\n");
    g_ok = false;
  }
}

// Before, during and after a merge, with the stop question and the about box.
void Merge(std::vector<std::string> files) {
  PhotographingDialogs dialogs;
  const auto merging = WindowOn(files, dialogs);
  MainWindow* window = merging.get();
  dialogs.window = window;
  Place(*window);
  Control<QListWidget>(*window, kRecordingList)->setCurrentRow(0);
  Photograph({window}, QStringLiteral("kormerge-window.png"));

  bool during = false;
  QObject::connect(Control<QProgressBar>(*window, kProgress), &QProgressBar::valueChanged, window,
                   [&](int value) {
                     if (during || value < 50 ||
                         !Control<QLabel>(*window, kStatus)->text().startsWith("File 2 of 3"))
                       return;
                     during = true;
                     Photograph({window}, QStringLiteral("kormerge-merging.png"));
                     ClickLater(*Control<QPushButton>(*window, kStopButton));
                   });
  Control<QPushButton>(*window, kMergeButton)->click();
  Await([&] { return !window->IsMerging(); });
  g_ok = g_ok && during;
  Photograph({window}, QStringLiteral("kormerge-finished.png"));
  window->ShowAboutBox();
}

// After a stop: the window names the incomplete output and offers to delete it or try again.
void AfterAStop(std::vector<std::string> files, const QDir& samples) {
  struct AnsweringYes : QtDialogs {
    size_t Ask(QWidget*, int, const Question&) override { return kYes; }
  } dialogs;
  const auto opened = WindowOn(files, dialogs);
  MainWindow& window = *opened;
  const QString output = samples.filePath("stopped.tsd");
  Control<QLineEdit>(window, kOutputFile)->setText(output);
  Place(window);
  bool stopped = false;
  QObject::connect(Control<QProgressBar>(window, kProgress), &QProgressBar::valueChanged, &window,
                   [&](int value) {
                     if (stopped || value < 30) return;
                     stopped = true;
                     ClickLater(*Control<QPushButton>(window, kStopButton));
                   });
  Control<QPushButton>(window, kMergeButton)->click();
  Await([&] { return !window.IsMerging(); });
  Settle(300);
  Photograph({&window}, QStringLiteral("kormerge-stopped.png"));
  g_ok = g_ok && stopped;
  QFile::remove(output);
}

// A folder of three subjects: two groups merged, one single recording, each group's checks and
// state in the table, the log of the merges.
void MergeAFolder(const QDir& samples) {
  const QString archive = samples.filePath(QStringLiteral("archive"));
  for (const auto& [subject, files] :
       {std::pair{"subject01", 3u}, {"subject02", 2u}, {"subject03", 1u}, {"subject04", 2u}}) {
    SampleOptions options;
    options.subject = subject;
    options.files = files;
    options.minutes = 2;
    WriteSampleRecordings(QFile::encodeName(archive).toStdString() + "/" + subject, options);
  }
  QtDialogs dialogs;
  MainWindow window(dialogs, platform::DefaultFileSystem());
  window.ShowFolder(QFile::encodeName(archive).toStdString());
  Place(window);
  // Wide enough for every column of the table, as a person looking over a folder makes it.
  window.resize(760, window.height());
  Await([&] { return !window.IsWorkingOnFolder(); });
  // The last group is left for later.
  GroupTable& table = window.FolderWidget().Table();
  table.setData(table.index(table.rowCount() - 1, GroupTable::kSubject), Qt::Unchecked,
                Qt::CheckStateRole);
  Control<QPushButton>(window, kFolderMergeButton)->click();
  Await([&] { return !window.IsWorkingOnFolder(); });
  Control<QTableView>(window, kFolderGroups)->selectRow(0);
  Photograph({&window}, QStringLiteral("kormerge-folder.png"));
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setWindowIcon(ProgramIcon());
  if (argc != 3) {
    std::fprintf(stderr, "usage: gui_screenshots OUTPUT_DIR SAMPLES_DIR\n");
    return 2;
  }
  g_output = QDir(QFile::decodeName(argv[1]));
  const QDir samples(QFile::decodeName(argv[2]));
  try {
    const std::vector<std::string> files = WriteSamples(samples.path(), 10, 400);
    WithALoadFailure(samples, files);
    WithTheOutputTaken(samples, files);
    WithLongPaths(samples);
    WithTwoSubjects(samples, files);
    AfterAStop(files, samples);
    Merge(files);
    MergeAFolder(samples);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "gui_screenshots: %s\n", error.what());
    return 1;
  }
  const QString icon = g_output.filePath(QStringLiteral("kormerge-icon.png"));
  if (ProgramIcon().pixmap(128, 128).save(icon)) {
    std::printf("%s\n", qPrintable(icon));
  } else {
    g_ok = false;
  }
  return g_ok ? 0 : 1;
}
