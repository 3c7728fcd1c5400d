// Writes screenshots of the real window before, during and after a merge of sample
// recordings, and of the about box: gui_screenshots OUTPUT_DIR SAMPLES_DIR.
// The samples are written into SAMPLES_DIR (it must not hold them yet); the merged file too.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cstdio>
#include <exception>

#include "app/qt_dialogs.h"
#include "gui/controls.h"
#include "mainwindow/kormerge_dlg.h"
#include "mainwindow/program_icon.h"
#include "samples/sample_recordings.h"

namespace {

bool Save(QWidget& widget, const QString& path) {
  QApplication::processEvents();
  if (!widget.grab().save(path)) {
    std::fprintf(stderr, "gui_screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// The real dialogs, except the about box, which is photographed instead of waiting for a click.
class PhotographingDialogs : public QtDialogs {
 public:
  explicit PhotographingDialogs(QString path) : m_path(std::move(path)) {}
  int RunModal(QDialog& dialog) override {
    dialog.show();
    ok = Save(dialog, m_path) && ok;
    return QDialog::Accepted;
  }
  bool ok = true;

 private:
  QString m_path;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: gui_screenshots OUTPUT_DIR SAMPLES_DIR\n");
    return 2;
  }
  const QDir output(QString::fromLocal8Bit(argv[1]));
  std::vector<std::string> files;
  try {
    for (const WrittenSample& sample : WriteSampleRecordings(argv[2], SampleOptions{}))
      files.push_back(sample.path);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "gui_screenshots: %s\n", error.what());
    return 1;
  }
  // Chosen newest first: the window lists them oldest first.
  std::reverse(files.begin(), files.end());

  // A file that is not there: the window opens with the failure list.
  {
    std::vector<std::string> some = {files[1], QDir(QString::fromLocal8Bit(argv[2]))
                                                   .filePath(QStringLiteral("subject01_part4.tsd"))
                                                   .toStdString()};
    QtDialogs unused;
    CKorMergeDlg window(&some, unused);
    window.show();
    if (!Save(window, output.filePath(QStringLiteral("kormerge-load-failure.png")))) return 1;
  }

  PhotographingDialogs dialogs(output.filePath(QStringLiteral("kormerge-about.png")));
  CKorMergeDlg window(&files, dialogs);
  window.show();
  Control<QListWidget>(window, kRecordingList)->setCurrentRow(0);
  bool ok = Save(window, output.filePath(QStringLiteral("kormerge-window.png")));

  // Halfway through the second recording.
  bool during = false;
  const QPlainTextEdit* log = Control<QPlainTextEdit>(window, kLog);
  const QProgressBar* progress = Control<QProgressBar>(window, kProgress);
  QObject::connect(progress, &QProgressBar::valueChanged, [&](int value) {
    if (!during && value >= 50 && log->toPlainText().count(QStringLiteral("Start merging")) == 2) {
      during = true;
      ok = Save(window, output.filePath(QStringLiteral("kormerge-merging.png"))) && ok;
    }
  });
  window.OnMerge();
  ok = during && ok;
  ok = Save(window, output.filePath(QStringLiteral("kormerge-finished.png"))) && ok;

  window.ShowAboutBox();

  const QString icon = output.filePath(QStringLiteral("kormerge-icon.png"));
  if (ProgramIcon().pixmap(128, 128).save(icon)) {
    std::printf("%s\n", qPrintable(icon));
  } else {
    ok = false;
  }
  return ok && dialogs.ok ? 0 : 1;
}
