#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/merge_wait.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/main_window.h"
#include "samples/sample_recordings.h"

namespace {

// What a person sees of the window: which controls can be used and which are shown.
struct ViewState {
  bool merge, close, recordings, output, browse;        // enabled
  bool channels, details, status, progress, log, stop;  // shown
  bool operator==(const ViewState&) const = default;
};

ViewState StateOf(const MainWindow& window) {
  const auto enabled = [&](const char* id) { return Control<QWidget>(window, id)->isEnabled(); };
  const auto shown = [&](const char* id) { return !Control<QWidget>(window, id)->isHidden(); };
  return {enabled(kMergeButton), enabled(kCloseButton),  enabled(kRecordingList),
          enabled(kOutputFile),  enabled(kBrowseButton), shown(kChannelList),
          shown(kInfoText),      shown(kStatus),         shown(kProgress),
          shown(kLog),           shown(kStopButton)};
}

char* toString(const ViewState& s) {
  return qstrdup(
      QString::asprintf("merge %d close %d recordings %d output %d browse %d | channels %d "
                        "details %d status %d progress %d log %d stop %d",
                        s.merge, s.close, s.recordings, s.output, s.browse, s.channels, s.details,
                        s.status, s.progress, s.log, s.stop)
          .toLatin1());
}

constexpr ViewState kRunning = {false, false, false, false, false, false,
                                false, true,  true,  true,  true};
constexpr ViewState kEnded = {false, true, false, false, false, false,
                              false, true, false, true,  false};

QStringList LogLines(const MainWindow& window) {
  QStringList lines = Control<QPlainTextEdit>(window, kLog)->toPlainText().split('\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

// How the run ended as the log tells it: "merged" ("Ready", then where the verified output
// is), or its last line.
QString Outcome(const MainWindow& window) {
  QStringList log = LogLines(window);
  const QString output = Control<QLineEdit>(window, kOutputFile)->text();
  // What the merge left out of the samples (their inactive channel, their later versioned
  // structures) ends the log of a merge that succeeded.
  if (!log.isEmpty() && log.back().contains(QStringLiteral("channel left out; dropped: "))) {
    log.removeLast();
  }
  if (log.size() >= 2 && log[log.size() - 2] == "Ready" &&
      log.back() == "The merged recording is complete, verified and on disk: " + output) {
    return QStringLiteral("merged");
  }
  return log.isEmpty() ? QString() : log.back();
}

// The warning before the merge about the samples' inactive channel.
const QString kSpareLeftOut = QStringLiteral(
    "WARNING: channel SPARE is not merged: not active in the earliest recording; its packets "
    "are dropped");

}  // namespace

// Real merges from the window, on its worker thread: what the window shows of them, and what
// they leave on the disk. What the window decides about them is the model's (tests/window_model).
class MergeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(m_samples.isValid());
    SampleOptions options;
    options.minutes = 1;
    options.seed = 3;
    for (const WrittenSample& sample :
         WriteSampleRecordings(m_samples.path().toStdString(), options))
      m_parts << QFile::decodeName(sample.path.c_str());
    QCOMPARE(m_parts.size(), 3);
  }

  void init() {
    m_out = std::make_unique<QTemporaryDir>();
    QVERIFY(m_out->isValid());
    m_dialogs = std::make_unique<ScriptedDialogs>();
  }

  // Chosen out of order; merged oldest first, byte for byte as the command-line tool merges.
  void successfulMergeEqualsTheCommandLineTool() {
    auto window = Open({m_parts[1], m_parts[2], m_parts[0]});
    const QString output = m_out->filePath("window.tsd");
    Control<QLineEdit>(*window, kOutputFile)->setText(output);
    QList<int> positions;
    QObject::connect(Control<QProgressBar>(*window, kProgress), &QProgressBar::valueChanged,
                     window.get(), [&](int value) { positions << value; });
    Control<QPushButton>(*window, kMergeButton)->click();
    QCOMPARE(StateOf(*window), kRunning);
    QVERIFY(MergeEnds(*window));

    QCOMPARE(StateOf(*window), kEnded);
    QCOMPARE(Control<QPushButton>(*window, kCloseButton)->text(), QStringLiteral("&Finish"));
    QCOMPARE(Control<QLabel>(*window, kStatus)->text(), "Merged into " + output);
    QVERIFY(!Control<QPushButton>(*window, kNewMergeButton)->isHidden());
    const QStringList log = LogLines(*window);
    QCOMPARE(log.front(), kSpareLeftOut);
    QCOMPARE(log[1], "Creating output file: " + output);
    QCOMPARE(Outcome(*window), QStringLiteral("merged"));
    QCOMPARE(log.back(), QStringLiteral("1 channel left out; dropped: 4 versioned-later-file "
                                        "packets, 1 channel-not-merged packet"));
    QCOMPARE(log.filter("Start merging: "),
             (QStringList{"Start merging: " + m_parts[0], "Start merging: " + m_parts[1],
                          "Start merging: " + m_parts[2]}));
    // One bar for the whole merge: it never runs back for the next file.
    QVERIFY(std::is_sorted(positions.begin(), positions.end()));
    QCOMPARE(positions.back(), 100);

    const QString cliOutput = m_out->filePath("cli.tsd");
    QProcess cli;
    cli.start(KORMERGE_CLI_PATH,
              {"merge", "-q", "-o", cliOutput, m_parts[1], m_parts[2], m_parts[0]});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    const QByteArray merged = ReadAll(output);
    QVERIFY(merged.size() > ReadAll(m_parts[0]).size());
    QVERIFY(merged == ReadAll(cliOutput));
  }

  // A failure during the run: the window stays with its log, which names the file and gives
  // the system's reason; no line begins with a bare ": ".
  void failureDuringTheRunNamesTheFileAndTheReason() {
    const QString first = m_out->filePath("first.tsd"), second = m_out->filePath("second.tsd");
    QVERIFY(QFile::copy(m_parts[0], first));
    QVERIFY(QFile::copy(m_parts[1], second));
    auto window = Open({first, second});
    QVERIFY(QFile::remove(second));
    Control<QPushButton>(*window, kMergeButton)->click();
    QVERIFY(MergeEnds(*window));

    QCOMPARE(StateOf(*window), kEnded);
    const QStringList log = LogLines(*window);
    const QString output = m_out->filePath("first_merged.tsd");
    QCOMPARE(log.mid(log.size() - 4),
             (QStringList{second + " was not found.", "No such file or directory",
                          "The incomplete output is in " + output +
                              ": it ends with the error and must not be used as a recording.",
                          "FAILED!"}));
    QVERIFY(log.filter(QRegularExpression("^: ")).isEmpty());
  }

  // Stop, Escape and closing the window during a merge ask first; Yes ends the run as a
  // failure that says so, at the end of the output too. The second recording's newer release
  // holds the merge at its question, so the stop surely comes while it runs. Closing the window
  // closes it only once the person has said what becomes of the incomplete output: here, Delete.
  void stopEndsTheRunAsAFailure_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("question");
    QTest::newRow("Stop button") << "button"
                                 << "Stop the merge?";
    QTest::newRow("Escape") << "escape"
                            << "Stop the merge?";
    QTest::newRow("window close") << "close"
                                  << "Stop the merge and close the window?";
  }

  void stopEndsTheRunAsAFailure() {
    QFETCH(QString, how);
    QFETCH(QString, question);
    const QString older = WriteRecording(*m_out, "older.tsd", 9, 0, TwoChannels());
    const QString newer =
        WriteRecording(*m_out, "newer.tsd", 10, 0, TwoChannels(), "SUBJ-001", 0x00020000);
    auto window = Open({older, newer});
    const QString output = m_out->filePath("stopped.tsd");
    Control<QLineEdit>(*window, kOutputFile)->setText(output);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Yes to the stop (asked while the newer release is), Ignore to the newer release, and,
    // when closing, Delete to the incomplete output.
    m_dialogs->answers = {kYes, kIgnore, kDeleteIt};
    bool stopped = false;
    m_dialogs->whileAsking = [&] {
      if (std::exchange(stopped, true)) return;
      if (how == "button") Control<QPushButton>(*window, kStopButton)->click();
      if (how == "escape") QTest::keyClick(window.get(), Qt::Key_Escape);
      if (how == "close") window->close();
    };
    Control<QPushButton>(*window, kMergeButton)->click();
    QVERIFY(MergeEnds(*window));
    QTest::qWait(0);

    QVERIFY2(m_dialogs->questions.size() >= 2, qPrintable(m_dialogs->questions.join("|")));
    QVERIFY(m_dialogs->questions[1].startsWith(question + "\n\n"));
    if (how == "close") {
      QVERIFY(!window->isVisible());
      QVERIFY(m_dialogs->questions.back().contains("Delete it before the window closes?"));
      QVERIFY(!QFile::exists(output));
      return;
    }
    QVERIFY(window->isVisible());
    const QStringList log = LogLines(*window);
    QCOMPARE(log.mid(log.size() - 3),
             (QStringList{"stopped by the user",
                          "The incomplete output is in " + output +
                              ": it ends with the error and must not be used as a recording.",
                          "FAILED!"}));
    QVERIFY(ReadAll(output).endsWith("\nFATAL ERROR: stopped by the user\n"));
    // Delete it, the default, deletes it.
    QPushButton* remove = Control<QPushButton>(*window, kDeletePartialButton);
    QCOMPARE(remove->text(), QStringLiteral("&Delete it"));
    QVERIFY(remove->isDefault());
    QTest::mouseClick(remove, Qt::LeftButton);
    QVERIFY(!QFile::exists(output));
    QCOMPARE(Control<QLabel>(*window, kStatus)->text(), "Deleted the incomplete output " + output);
  }

  // Answers to the newer-release question, asked in a message box while the merge waits.
  void newerReleaseAsksInAMessageBox_data() {
    QTest::addColumn<QList<size_t>>("answers");
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("abort") << QList<size_t>{kAbort} << "FAILED!";
    QTest::newRow("retry, then ignore") << QList<size_t>{kRetry, kIgnore} << "merged";
  }

  void newerReleaseAsksInAMessageBox() {
    QFETCH(QList<size_t>, answers);
    QFETCH(QString, lastLine);
    const QString older = WriteRecording(*m_out, "older.tsd", 9, 0, TwoChannels());
    const QString newer =
        WriteRecording(*m_out, "newer.tsd", 10, 0, TwoChannels(), "SUBJ-001", 0x00020000);
    for (size_t answer : answers) m_dialogs->answers.push_back(answer);
    auto window = Open({older, newer});
    Control<QPushButton>(*window, kMergeButton)->click();
    QVERIFY(MergeEnds(*window));
    QCOMPARE(m_dialogs->questions.size(), answers.size());
    QVERIFY2(m_dialogs->questions.front().startsWith(
                 newer + " was written by recorder release 0x00020000, newer than"),
             qPrintable(m_dialogs->questions.front()));
    QCOMPARE(Outcome(*window), lastLine);
  }

  // While the engine runs, the window cannot be closed under the merge: Escape and closing ask
  // to stop it (answered No here); the about box still opens.
  void controlsDuringTheRun() {
    auto window = Open({m_parts[0], m_parts[1], m_parts[2]});
    Control<QLineEdit>(*window, kOutputFile)->setText(m_out->filePath("run.tsd"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    bool asked = false;
    QObject::connect(Control<QProgressBar>(*window, kProgress), &QProgressBar::valueChanged,
                     window.get(), [&](int value) {
                       if (asked || value < 10) return;
                       asked = true;
                       QTest::keyClick(window.get(), Qt::Key_Escape);
                       window->close();
                       QTest::keyClick(window.get(), Qt::Key_F1);
                     });
    Control<QPushButton>(*window, kMergeButton)->click();
    QVERIFY(MergeEnds(*window));
    QVERIFY(asked);
    QCOMPARE(m_dialogs->questions.size(), 2);
    QCOMPARE(m_dialogs->modalTitles, QStringList{"About KorMerge"});
    QVERIFY(window->isVisible());
    QCOMPARE(Outcome(*window), QStringLiteral("merged"));
    Control<QPushButton>(*window, kCloseButton)->click();
    QVERIFY(!window->isVisible());
  }

  // The merge runs on a thread of its own: it goes on while the window's thread is busy
  // elsewhere, and the window answers its question once back at its events. The second
  // recording's newer release holds the merge at a question that only the window's thread can
  // answer, so the merge cannot be over before the test has looked, however fast it runs.
  void mergeGoesOnWhileTheWindowsThreadIsBusy() {
    const KorTimeStamp start = MakeTimeStamp(2012, 6, 20, 9, 0, 0);
    RecordingBuilder builder;
    builder.Subject("SUBJ-001").StartTime(start);
    for (const auto& channel : TwoChannels()) builder.Channel(channel);
    builder.Start(1000, start);
    // 4 MiB of data: more than the staged output must hold before the window's thread looks.
    for (int packet = 0; packet < 256; ++packet) builder.Data(0, 4096).Data(1, 4096);
    builder.Summary({.tick = 5000, .stopTime = MakeTimeStamp(2012, 6, 20, 9, 1, 0)});
    const QString large = m_out->filePath("large.tsd");
    builder.WriteFile(QFile::encodeName(large).toStdString());
    const QString newer =
        WriteRecording(*m_out, "newer.tsd", 10, 0, TwoChannels(), "SUBJ-001", 0x00020000);
    auto window = Open({large, newer});
    const QString output = m_out->filePath("merged.tsd");
    Control<QLineEdit>(*window, kOutputFile)->setText(output);
    m_dialogs->answers = {kIgnore};

    Control<QPushButton>(*window, kMergeButton)->click();
    // The window reads the whole plan before it starts the merge: its events are handled until
    // the merge runs, and from then on none is: whatever the merge writes, it writes on a thread
    // of its own.
    QDeadlineTimer started(60000);
    while (!window->IsMerging() && !started.hasExpired()) QCoreApplication::processEvents();
    QVERIFY(window->IsMerging());
    const QString staged = output + ".kormerge-partial";
    QDeadlineTimer deadline(60000);
    while (QFileInfo(staged).size() < (1 << 20) && !QFile::exists(output) && !deadline.hasExpired())
      QThread::msleep(1);
    QVERIFY2(QFileInfo(staged).size() >= (1 << 20),
             "the merge did not write its first MiB while the window's thread was away");
    QVERIFY(m_dialogs->questions.isEmpty());

    QVERIFY(MergeEnds(*window));
    QCOMPARE(m_dialogs->questions.size(), 1);
    QCOMPARE(Outcome(*window), QStringLiteral("merged"));
  }

  // A relative name goes beside the earliest recording, and the log names the whole path.
  void relativeNameMergesBesideTheRecordings() {
    auto window = Open({m_parts[0], m_parts[1]});
    Control<QLineEdit>(*window, kOutputFile)->setText("relative.tsd");
    Control<QPushButton>(*window, kMergeButton)->click();
    QVERIFY(MergeEnds(*window));
    const QString output = QFileInfo(m_parts[0]).absolutePath() + "/relative.tsd";
    QVERIFY(QFile::exists(output));
    QVERIFY(!QFile::exists("relative.tsd"));
    QCOMPARE(LogLines(*window).front(), kSpareLeftOut);
    QCOMPARE(LogLines(*window)[1], "Creating output file: " + output);
    QCOMPARE(Control<QLabel>(*window, kStatus)->text(), "Merged into " + output);
    QVERIFY(QFile::remove(output));
  }

 private:
  std::unique_ptr<MainWindow> Open(const QStringList& paths) {
    return WindowOn(Paths(paths), *m_dialogs);
  }

  QTemporaryDir m_samples;
  QStringList m_parts;
  std::unique_ptr<QTemporaryDir> m_out;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
};

KORMERGE_GUI_TEST(MergeTest)

#include "merge_test.moc"
