#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "app/my_progress.h"
#include "gui/fixtures.h"
#include "gui/gui_test.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/kormerge_dlg.h"

// What the merge reports, as the window shows it: log lines, status line and progress bar.
class ProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_files = {
        QFile::encodeName(WriteRecording(*m_dir, "a.tsd", 9, 0, TwoChannels())).toStdString()};
    m_window = std::make_unique<CKorMergeDlg>(&m_files, m_dialogs);
    m_window->m_log->show();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  }

  void eachMessageIsALogLineAndTheStatus() {
    MyProgress progress(m_window.get());
    progress.AddMessage("Reading header", 0);
    QCOMPARE(Log(), QStringLiteral("Reading header\n"));
    QCOMPARE(m_window->m_status->text(), QStringLiteral("Reading header"));

    // A line break inside a message makes two log lines; the status shows the text unchanged.
    progress.AddMessage("two\r\nlines", 0);
    QCOMPARE(Log(), QStringLiteral("Reading header\ntwo\nlines\n"));
    QCOMPARE(m_window->m_status->text(), QStringLiteral("two\r\nlines"));

    progress.AddMessage("log only", 1);
    QCOMPARE(m_window->m_status->text(), QStringLiteral("two\r\nlines"));

    progress.AddMessage("", 0);
    QCOMPARE(Log(), QStringLiteral("Reading header\ntwo\nlines\nlog only\n\n"));
    QCOMPARE(m_window->m_status->text(), QString());
  }

  void aClickIntoTheLogMovesWhereLinesGo() {
    MyProgress progress(m_window.get());
    progress.AddMessage("first", 0);
    progress.AddMessage("second", 0);
    QPlainTextEdit* log = m_window->m_log;
    QTextCursor secondLine(log->document()->findBlockByNumber(1));
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {},
                      log->cursorRect(secondLine).center() + QPoint(1, 0));
    progress.AddMessage("inserted", 0);
    QCOMPARE(Log(), QStringLiteral("first\ninserted\nsecond\n"));
  }

  void showingAPositionHandlesWhatIsPending() {
    MyProgress progress(m_window.get());
    bool timerRan = false;
    bool postedRan = false;
    QTimer::singleShot(0, this, [&] { timerRan = true; });
    QMetaObject::invokeMethod(
        this, [&] { postedRan = true; }, Qt::QueuedConnection);
    progress.SetPosition(37);
    QCOMPARE(m_window->m_progress->value(), 37);
    QVERIFY(timerRan);
    QVERIFY(postedRan);
  }

  void finishedRunEndsWithReadyAtOneHundred() {
    MyProgress progress(m_window.get());
    progress.Reset();
    QCOMPARE(m_window->m_progress->value(), 0);
    progress.Finish(true);
    QCOMPARE(Log(), QString());
    progress.Finish(false);
    QCOMPARE(Log(), QStringLiteral("Ready\n"));
    QCOMPARE(m_window->m_progress->value(), 100);
  }

 private:
  QString Log() const { return m_window->m_log->toPlainText(); }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::vector<std::string> m_files;
  ScriptedDialogs m_dialogs;
  std::unique_ptr<CKorMergeDlg> m_window;
};

KORMERGE_GUI_TEST(ProgressTest);

#include "progress_test.moc"
