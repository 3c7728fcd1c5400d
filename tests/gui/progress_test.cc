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
#include <memory>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/merge_wait.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/main_window.h"
#include "mainwindow/work/background_task.h"
#include "mainwindow/work/queued_observers.h"
#include "merge/merge_engine.h"
#include "merge/stop_request.h"

// What the merge reports, as the window draws it: the log as lines come, and the events of the
// merge's thread reaching the window's, in order. The bar and the status: tests/window_model.
class ProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // Abort to the newer release: a failed run, whose incomplete output is to be kept or deleted.
    m_window = WindowOn(
        Paths({WriteRecording(*m_dir, "a.tsd", 9, 0, TwoChannels()),
               WriteRecording(*m_dir, "b.tsd", 10, 0, TwoChannels(), "SUBJ-001", 0x00020000)}),
        m_dialogs);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_dialogs.answers = {kAbort};
    Control<QPushButton>(*m_window, kMergeButton)->click();
    QVERIFY(MergeEnds(*m_window));
    QVERIFY(Control<QPushButton>(*m_window, kKeepPartialButton)->isVisible());
  }

  // Whatever the user does in the log between two lines, the next line goes at the end, and a
  // selection stays.
  void linesGoAtTheEndWhateverTheCaret_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("click into the first line") << "click";
    QTest::newRow("a selection across lines") << "select";
  }

  void linesGoAtTheEndWhateverTheCaret() {
    QFETCH(QString, action);
    QPlainTextEdit* log = Control<QPlainTextEdit>(*m_window, kLog);
    const QString before = log->toPlainText();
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
    const QTextCursor selected = log->textCursor();
    // A line the window adds of its own after the run: what became of its output.
    Control<QPushButton>(*m_window, kKeepPartialButton)->click();
    const QString added = log->toPlainText().mid(before.size());
    QVERIFY2(added.startsWith("Kept the incomplete output ") && added.endsWith("\n"),
             qPrintable(added));
    // What the user selected stays selected.
    QCOMPARE(log->textCursor().selectedText(), selected.selectedText());
  }

  void longLinesWrap() {
    QPlainTextEdit* log = Control<QPlainTextEdit>(*m_window, kLog);
    QCOMPARE(log->horizontalScrollBar()->maximum(), 0);
    const QString longPath = "/" + QString(400, QLatin1Char('x')) + ".tsd";
    QTextCursor end(log->document());
    end.movePosition(QTextCursor::End);
    end.insertText(longPath + "\n");
    QCOMPARE(log->horizontalScrollBar()->maximum(), 0);
    QVERIFY(log->document()->lastBlock().previous().layout()->lineCount() > 1);
  }

  // The worker's events reach the window's thread in the order the engine gave them, the
  // question included, which the worker waits for; the end comes after all of them.
  void aMergesEventsReachTheWindowsThreadInOrder() {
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
    QObject context;
    BackgroundTask task(context);
    bool ended = false, merged = false;
    task.Start(
        [&](const StopRequest& stop) {
          QueuedMergeObserver observer(context, recorder, stop);
          ChannelSelection selection{{"EEG", true}, {"EMG", true}};
          merged = MergeRecordings(QFile::encodeName(m_dir->filePath("out.tsd")).toStdString(),
                                   Paths({older, newer}), selection,
                                   MergeOptions{.observer = &observer, .stop = &stop});
        },
        [&] {
          ended = true;
          recorder.Note("end");
        });
    QVERIFY(QTest::qWaitFor([&] { return ended; }, 60000));
    QVERIFY(merged);
    QVERIFY(recorder.allOnWindowThread);
    const qsizetype second = recorder.events.indexOf("file 1");
    QVERIFY(second > 0);
    QCOMPARE(recorder.events.indexOf("question"), second + 3);  // after its start and header line
    QCOMPARE(recorder.events.mid(recorder.events.size() - 2), (QStringList{"Ready", "end"}));
  }

 private:
  std::unique_ptr<QTemporaryDir> m_dir;
  ScriptedDialogs m_dialogs;
  std::unique_ptr<MainWindow> m_window;
};

KORMERGE_GUI_TEST(ProgressTest)

#include "progress_test.moc"
