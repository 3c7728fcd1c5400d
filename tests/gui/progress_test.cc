#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/main_window.h"
#include "mainwindow/merge_thread.h"
#include "mainwindow/progress_view.h"
#include "mainwindow/status_line.h"
#include "mainwindow/window_progress.h"
#include "merge/merge_engine.h"
#include "merge/stop_request.h"

// What the merge reports, as the window shows it: log lines, status line and progress bar.
class ProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_files = {
        QFile::encodeName(WriteRecording(*m_dir, "a.tsd", 9, 0, TwoChannels())).toStdString()};
    m_window = std::make_unique<MainWindow>(&m_files, m_dialogs);
    QPlainTextEdit* log = Control<QPlainTextEdit>(*m_window, kLog);
    log->show();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The window's controls, as the Merge command hands them to its progress.
    m_view = std::make_unique<ProgressWidgets>(*log, *Control<StatusLine>(*m_window, kStatus),
                                               *Control<QProgressBar>(*m_window, kProgress),
                                               *Control<QLabel>(*m_window, kProgressFile));
  }

  void eachLineIsALogLineAndTheStatus() {
    WindowProgress progress(*m_view);
    progress.OnLine(LineKind::kStep, "Reading header");
    QCOMPARE(Log(), QStringLiteral("Reading header\n"));
    QCOMPARE(Status(), QStringLiteral("Reading header"));

    // A line break inside a line makes two log lines; the status shows the text unchanged.
    progress.OnLine(LineKind::kWarning, "two\r\nlines");
    QCOMPARE(Log(), QStringLiteral("Reading header\ntwo\nlines\n"));
    QCOMPARE(Status(), QStringLiteral("two\r\nlines"));

    progress.OnLine(LineKind::kStep, "");
    QCOMPARE(Log(), QStringLiteral("Reading header\ntwo\nlines\n\n"));
    QCOMPARE(Status(), QString());
  }

  // Whatever the user does in the log between two lines, the next line goes at the end.
  void linesGoAtTheEndWhateverTheCaret_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("click into the first line") << "click";
    QTest::newRow("a selection across lines") << "select";
  }

  void linesGoAtTheEndWhateverTheCaret() {
    QFETCH(QString, action);
    WindowProgress progress(*m_view);
    progress.OnLine(LineKind::kStep, "first");
    progress.OnLine(LineKind::kStep, "second");
    QPlainTextEdit* log = Control<QPlainTextEdit>(*m_window, kLog);
    const QTextCursor firstLine(log->document()->findBlockByNumber(0));
    if (action == "click") {
      QTest::mouseClick(log->viewport(), Qt::LeftButton, {},
                        log->cursorRect(firstLine).center() + QPoint(1, 0));
    } else {
      QTextCursor selection(log->document());
      selection.setPosition(2);
      selection.setPosition(9, QTextCursor::KeepAnchor);
      log->setTextCursor(selection);
    }
    const QTextCursor before = log->textCursor();
    progress.OnLine(LineKind::kStep, "third");
    progress.OnLine(LineKind::kStep, "StartStart");
    QCOMPARE(Log(), QStringLiteral("first\nsecond\nthird\nStartStart\n"));
    // What the user selected stays selected.
    QCOMPARE(log->textCursor().selectedText(), before.selectedText());
  }

  // One bar for the whole merge: each file's percent counts by its bytes; beside the bar,
  // which file of how many.
  void theBarShowsTheWholeMerge() {
    WindowProgress progress(*m_view, {100, 300});
    QProgressBar* bar = Control<QProgressBar>(*m_window, kProgress);
    const QLabel* file = Control<QLabel>(*m_window, kProgressFile);
    progress.OnPosition(0);
    QCOMPARE(bar->value(), 0);
    progress.OnFileStarted(0, "/data/a.tsd");
    QCOMPARE(file->text(), QStringLiteral("File 1 of 2"));
    progress.OnPosition(50);
    QCOMPARE(bar->value(), 12);
    progress.OnFileStarted(1, "/data/b.tsd");
    progress.OnPosition(0);
    QCOMPARE(bar->value(), 25);
    QCOMPARE(file->text(), QStringLiteral("File 2 of 2"));
    progress.OnPosition(50);
    QCOMPARE(bar->value(), 62);
    progress.OnPosition(100);
    QCOMPARE(bar->value(), 100);
  }

  void longLinesWrap() {
    WindowProgress progress(*m_view);
    const QString longPath = "/" + QString(400, QLatin1Char('x')) + ".tsd";
    progress.OnLine(LineKind::kStep, ("Start merging: " + longPath).toLatin1().constData());
    QPlainTextEdit* log = Control<QPlainTextEdit>(*m_window, kLog);
    QCOMPARE(log->horizontalScrollBar()->maximum(), 0);
    QVERIFY(log->document()->firstBlock().layout()->lineCount() > 1);
  }

  // The engine's own run: an output that cannot be created is named, with the system's reason.
  void errorNamesTheOutputAndTheReason() {
    const std::string output = QFile::encodeName(m_dir->filePath("missing/out.tsd")).toStdString();
    std::vector<std::string> inputs = m_files;
    inputs.push_back(inputs.front());
    ChannelSelection selection;
    MergeReport report;
    WindowProgress progress(*m_view, std::vector<uint64_t>(inputs.size(), 1), &report);
    QVERIFY(
        !MergeRecordings(output, inputs, selection, {.report = &report, .observer = &progress}));
    const QString error = QString::fromStdString(output) +
                          ": Aborted: output folder does not exist: " + m_dir->filePath("missing");
    QCOMPARE(Log().split('\n').mid(1, 2), (QStringList{error, "No such file or directory"}));
    QCOMPARE(Status(), error);
  }

  void partialOutputKeptElsewhereIsNamed() {
    MergeReport report;
    report.error_text = "stopped by the user";
    report.kept_at = "/data/out.tsd.kormerge-partial";
    WindowProgress progress(*m_view, {1, 1}, &report);
    progress.OnLine(LineKind::kError, "stopped by the user");
    QCOMPARE(Log(), QStringLiteral("stopped by the user\n"
                                   "What was written is in /data/out.tsd.kormerge-partial\n"));
    // A text the report does not hold is shown as it is.
    progress.OnLine(LineKind::kError, "something else");
    QVERIFY(Log().endsWith("\nsomething else\n"));
  }

  // The worker's events reach the window's thread in the order the engine gave them, the
  // question included, which the worker waits for; Finished comes after all of them.
  void mergeThreadDeliversEverythingOnTheWindowsThread() {
    const QString older = WriteRecording(*m_dir, "older.tsd", 9, 0, TwoChannels());
    const QString newer =
        WriteRecording(*m_dir, "newer.tsd", 10, 0, TwoChannels(), "SUBJ-001", 0x00020000);
    struct Recorder final : MergeObserver {
      QStringList events;
      bool allOnWindowThread = true;
      void Note(const QString& event) {
        allOnWindowThread &= QThread::currentThread() == qApp->thread();
        events << event;
      }
      void OnFileStarted(size_t index, const std::string&) override {
        Note(QString("file %1").arg(index));
      }
      void OnLine(LineKind, const std::string& text) override {
        Note(QString::fromStdString(text));
      }
      platform::Answer AskAboutNewerRelease(const NewerReleaseQuestion&) override {
        Note("question");
        return platform::Answer::kIgnore;
      }
    } recorder;
    MergeReport report;
    StopRequest stop;
    MergeJob job{QFile::encodeName(m_dir->filePath("out.tsd")).toStdString(),
                 Paths({older, newer}),
                 {{"EEG", true}, {"EMG", true}},
                 {}};
    MergeThread thread(job, recorder, report, stop);
    QSignalSpy finished(&thread, &MergeThread::Finished);
    thread.Start();
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.front().front().toBool(), true);
    QVERIFY(recorder.allOnWindowThread);
    const qsizetype second = recorder.events.indexOf("file 1");
    QVERIFY(second > 0);
    QCOMPARE(recorder.events.indexOf("question"), second + 3);  // after its start and header line
    QCOMPARE(recorder.events.back(), QStringLiteral("Ready"));
  }

 private:
  QString Log() const { return Control<QPlainTextEdit>(*m_window, kLog)->toPlainText(); }
  QString Status() const { return Control<QLabel>(*m_window, kStatus)->text(); }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::vector<std::string> m_files;
  ScriptedDialogs m_dialogs;
  std::unique_ptr<MainWindow> m_window;
  std::unique_ptr<ProgressWidgets> m_view;
};

KORMERGE_GUI_TEST(ProgressTest)

#include "progress_test.moc"
