#include <QElapsedTimer>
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
#include <QTimer>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/merge_wait.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/main_window.h"
#include "samples/sample_recordings.h"

namespace {

struct ViewState;
char* toString(const ViewState& state);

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

constexpr ViewState kSelection = {true, true, true,  true,  true, true,
                                  true, true, false, false, false};
constexpr ViewState kSelectionWithoutMerge = {false, true, true,  true,  true, true,
                                              true,  true, false, false, false};
constexpr ViewState kRunning = {false, false, false, false, false, false,
                                false, true,  true,  true,  true};
// After a merge: the status says where the merged recording is, or is hidden after a failure.
constexpr ViewState kMerged = {false, true, false, false, false, false,
                               false, true, false, true,  false};
constexpr ViewState kFailed = {false, true,  false, false, false, false,
                               false, false, false, true,  false};

QStringList LogLines(const MainWindow& window) {
  QStringList lines = Control<QPlainTextEdit>(window, kLog)->toPlainText().split('\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

// How the run ended as the log tells it: "merged" ("Ready", then where the verified output
// is), or its last line.
QString Outcome(const MainWindow& window) {
  const QStringList log = LogLines(window);
  const QString output = Control<QLineEdit>(window, kOutputFile)->text();
  if (log.size() >= 2 && log[log.size() - 2] == "Ready" &&
      log.back() == "The merged recording is complete, verified and on disk: " + output) {
    return QStringLiteral("merged");
  }
  return log.isEmpty() ? QString() : log.back();
}

}  // namespace

// The Merge button: the run, its report in the window, and the state the window ends in.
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

  void successfulMergeEqualsTheCommandLineTool() {
    // Chosen out of order; merged oldest first, as the command-line tool does.
    auto window = Open({m_parts[1], m_parts[2], m_parts[0]});
    const QString output = m_out->filePath("window.tsd");
    Control<QLineEdit>(*window, kOutputFile)->setText(output);
    QTest::mouseClick(Control<QPushButton>(*window, kMergeButton), Qt::LeftButton);
    QVERIFY(MergeEnds(*window));

    QCOMPARE(StateOf(*window), kMerged);
    QCOMPARE(Control<QPushButton>(*window, kCloseButton)->text(), QStringLiteral("Finish"));
    QCOMPARE(Control<QLabel>(*window, kStatus)->text(), "Merged into " + output);
    const QStringList log = LogLines(*window);
    QCOMPARE(log.front(), "Creating output file: " + output);
    QCOMPARE(Outcome(*window), QStringLiteral("merged"));
    QCOMPARE(log.filter("Start merging: "),
             (QStringList{"Start merging: " + m_parts[0], "Start merging: " + m_parts[1],
                          "Start merging: " + m_parts[2]}));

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

  // A name that is taken never starts a merge: Merge cannot be pressed, and a name taken after
  // it was checked is caught when Merge is pressed. The window stays as it was, ready for
  // another name, and the file is left alone.
  void takenOutputNeverStartsAMerge() {
    auto window = Open({m_parts[0], m_parts[1]});
    const QString output = m_out->filePath("exists.tsd");
    Control<QLineEdit>(*window, kOutputFile)->setText(output);
    QCOMPARE(StateOf(*window), kSelection);
    WriteText(output, "keep me");

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Return);
    QCOMPARE(StateOf(*window), kSelectionWithoutMerge);
    QCOMPARE(Control<QLabel>(*window, kStatus)->text(),
             QStringLiteral("Output file already exists: choose another name."));
    QVERIFY(LogLines(*window).isEmpty());
    QCOMPARE(ReadAll(output), QByteArray("keep me"));

    Control<QLineEdit>(*window, kOutputFile)->setText(m_out->filePath("free.tsd"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    QVERIFY(MergeEnds(*window));
    QCOMPARE(StateOf(*window), kMerged);
    QCOMPARE(Outcome(*window), QStringLiteral("merged"));
  }

  void fewerThanTwoRecordingsCannotBeMerged() {
    auto window = Open({m_parts[0], m_out->filePath("missing.tsd")});
    const QString output = Control<QLineEdit>(*window, kOutputFile)->text();
    QCOMPARE(StateOf(*window), kSelectionWithoutMerge);
    QCOMPARE(Control<QLabel>(*window, kStatus)->text(),
             QStringLiteral(
                 "At least two recordings are needed: use Add... or drop files on the list."));
    window->OnMerge();
    QVERIFY(MergeEnds(*window));
    QCOMPARE(StateOf(*window), kSelectionWithoutMerge);
    QVERIFY(!QFile::exists(output));
  }

  // While a file is merged, the status says which of how many.
  void statusNamesTheFileBeingMerged() {
    auto window = Open({m_parts[2], m_parts[0], m_parts[1]});
    Control<QLineEdit>(*window, kOutputFile)->setText(m_out->filePath("merged.tsd"));
    QStringList seen;
    QObject::connect(Control<QProgressBar>(*window, kProgress), &QProgressBar::valueChanged,
                     window.get(), [&] {
                       const QString status = Control<QLabel>(*window, kStatus)->text();
                       if (seen.isEmpty() || seen.back() != status) seen << status;
                     });
    window->OnMerge();
    QVERIFY(MergeEnds(*window));
    QStringList expected;
    for (int part = 1; part <= 3; ++part)
      expected << QString("File %1 of 3: subject01_part%1.tsd").arg(part);
    for (const QString& status : expected)
      QVERIFY2(seen.contains(status), qPrintable(seen.join(" | ")));
  }

  // A failure during the run: the window stays with its log, which names the file and gives
  // the system's reason; no line begins with a bare ": ".
  void failureDuringTheRunNamesTheFileAndTheReason() {
    const QString first = m_out->filePath("first.tsd"), second = m_out->filePath("second.tsd");
    QVERIFY(QFile::copy(m_parts[0], first));
    QVERIFY(QFile::copy(m_parts[1], second));
    auto window = Open({first, second});
    QVERIFY(QFile::remove(second));
    window->OnMerge();
    QVERIFY(MergeEnds(*window));

    QCOMPARE(StateOf(*window), kFailed);
    const QStringList log = LogLines(*window);
    QCOMPARE(log.mid(log.size() - 3),
             (QStringList{second + " was not found.", "No such file or directory", "FAILED!"}));
    QVERIFY(log.filter(QRegularExpression("^: ")).isEmpty());
  }

  // Stop, Escape and closing the window during a merge ask first; Yes ends the run as a
  // failure that says so, in the log and at the end of the output, and keeps the log.
  void stopEndsTheRunAsAFailure_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop button") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("window close") << "close";
  }

  void stopEndsTheRunAsAFailure() {
    QFETCH(QString, how);
    // The second recording's newer release holds the merge at its question, so the stop surely
    // comes while the merge runs; it ends the run at the next packet.
    const QString older = WriteRecording(*m_out, "older.tsd", 9, 0, TwoChannels());
    const QString newer =
        WriteRecording(*m_out, "newer.tsd", 10, 0, TwoChannels(), "SUBJ-001", 0x00020000);
    auto window = Open({older, newer});
    const QString output = m_out->filePath("stopped.tsd");
    Control<QLineEdit>(*window, kOutputFile)->setText(output);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    m_dialogs->yesNoAnswers = {true};
    m_dialogs->answers = {platform::Answer::kIgnore};
    m_dialogs->whileAsking = [&] {
      if (how == "button")
        QTest::mouseClick(Control<QPushButton>(*window, kStopButton), Qt::LeftButton);
      if (how == "escape") QTest::keyClick(window.get(), Qt::Key_Escape);
      if (how == "close") window->close();
    };
    window->OnMerge();
    QVERIFY(MergeEnds(*window));

    QCOMPARE(m_dialogs->yesNoQuestions.size(), 1);
    QVERIFY(m_dialogs->yesNoQuestions.front().startsWith("Stop the merge?"));
    QCOMPARE(StateOf(*window), kFailed);
    QVERIFY(window->isVisible());
    const QStringList log = LogLines(*window);
    QCOMPARE(log.mid(log.size() - 2), (QStringList{"stopped by the user", "FAILED!"}));
    QCOMPARE(log.filter("Start merging: ").size(), 2);
    QVERIFY(ReadAll(output).endsWith("\nFATAL ERROR: stopped by the user\n"));
  }

  void answeringNoLetsTheMergeGoOn() {
    auto window = Open({m_parts[0], m_parts[1]});
    Control<QLineEdit>(*window, kOutputFile)->setText(m_out->filePath("on.tsd"));
    bool asked = false;
    QObject::connect(Control<QProgressBar>(*window, kProgress), &QProgressBar::valueChanged,
                     window.get(), [&](int value) {
                       if (asked || value < 50) return;
                       asked = true;
                       QTest::mouseClick(Control<QPushButton>(*window, kStopButton),
                                         Qt::LeftButton);
                     });
    window->OnMerge();
    QVERIFY(MergeEnds(*window));
    QCOMPARE(m_dialogs->yesNoQuestions.size(), 1);
    QCOMPARE(Outcome(*window), QStringLiteral("merged"));
  }

  // Answers to the newer-release question: Retry asks again, Ignore goes on, Abort fails.
  void newerReleaseAsksInAMessageBox_data() {
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("abort") << QList<int>{int(platform::Answer::kAbort)} << "FAILED!";
    QTest::newRow("ignore") << QList<int>{int(platform::Answer::kIgnore)} << "merged";
    QTest::newRow("retry, then ignore")
        << QList<int>{int(platform::Answer::kRetry), int(platform::Answer::kIgnore)} << "merged";
  }

  void newerReleaseAsksInAMessageBox() {
    QFETCH(QList<int>, answers);
    QFETCH(QString, lastLine);
    const QString older = WriteRecording(*m_out, "older.tsd", 9, 0, TwoChannels());
    const QString newer =
        WriteRecording(*m_out, "newer.tsd", 10, 0, TwoChannels(), "SUBJ-001", 0x00020000);
    for (int answer : answers) m_dialogs->answers.push_back(platform::Answer(answer));
    auto window = Open({older, newer});
    QTest::mouseClick(Control<QPushButton>(*window, kMergeButton), Qt::LeftButton);
    QVERIFY(MergeEnds(*window));

    QCOMPARE(m_dialogs->questions.size(), answers.size());
    // It names the file and its release, and says what the answers do.
    QVERIFY2(m_dialogs->questions.front().startsWith(
                 newer + " was written by recorder release 0x00020000, newer than"),
             qPrintable(m_dialogs->questions.front()));
    QVERIFY(m_dialogs->questions.front().contains("Abort stops the merge."));
    QCOMPARE(Outcome(*window), lastLine);
  }

  // While the engine runs, nothing can start a second run or change the inputs, and the
  // window cannot be closed under the merge: Escape and closing ask to stop it (answered No
  // here); the about box still opens.
  void controlsDuringTheRun() {
    auto window = Open({m_parts[0], m_parts[1], m_parts[2]});
    Control<QLineEdit>(*window, kOutputFile)->setText(m_out->filePath("run.tsd"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    std::optional<ViewState> during;
    QObject::connect(Control<QProgressBar>(*window, kProgress), &QProgressBar::valueChanged,
                     window.get(), [&](int value) {
                       if (during || value < 10) return;
                       during = StateOf(*window);
                       QTest::keyClick(window.get(), Qt::Key_Escape);
                       window->close();
                       window->reject();
                       QTest::keyClick(window.get(), Qt::Key_F1);
                     });
    QTest::mouseClick(Control<QPushButton>(*window, kMergeButton), Qt::LeftButton);
    QVERIFY(MergeEnds(*window));

    QVERIFY(during.has_value());
    QCOMPARE(*during, kRunning);
    QCOMPARE(m_dialogs->yesNoQuestions.size(), 3);
    QCOMPARE(m_dialogs->modalTitles, QStringList{"About KorMerge"});
    QVERIFY(window->isVisible());
    QCOMPARE(StateOf(*window), kMerged);
    QCOMPARE(Outcome(*window), QStringLiteral("merged"));

    // Afterwards the window closes as usual.
    QTest::mouseClick(Control<QPushButton>(*window, kCloseButton), Qt::LeftButton);
    QVERIFY(!window->isVisible());
  }

  // The merge runs on a thread of its own: the window's timers keep firing while it runs.
  void windowStaysResponsiveDuringALongMerge() {
    QTemporaryDir large;
    QVERIFY(large.isValid());
    SampleOptions options;
    options.files = 2;
    options.size_mib = 64;
    options.seed = 5;
    QStringList parts;
    for (const WrittenSample& sample : WriteSampleRecordings(large.path().toStdString(), options))
      parts << QFile::decodeName(sample.path.c_str());

    auto window = Open(parts);
    Control<QLineEdit>(*window, kOutputFile)->setText(large.filePath("merged.tsd"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    int ticksDuringRun = 0;
    qint64 longestGap = 0;
    QElapsedTimer sinceLastTick;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (Control<QPushButton>(*window, kCloseButton)->isEnabled()) return;  // not merging
      if (ticksDuringRun++ > 0) longestGap = std::max(longestGap, sinceLastTick.elapsed());
      sinceLastTick.start();
    });
    timer.start();
    QElapsedTimer run;
    run.start();
    QTest::mouseClick(Control<QPushButton>(*window, kMergeButton), Qt::LeftButton);
    QVERIFY(MergeEnds(*window));
    const qint64 runMs = run.elapsed();
    timer.stop();

    QCOMPARE(Outcome(*window), QStringLiteral("merged"));
    qInfo("merge of 2 x 64 MiB: %lld ms, %d timer events during the run, longest gap %lld ms",
          runMs, ticksDuringRun, longestGap);
    QVERIFY(ticksDuringRun >= 3);
    QVERIFY(longestGap < 1000);
  }

 private:
  std::unique_ptr<MainWindow> Open(const QStringList& paths) {
    m_files = Paths(paths);
    return std::make_unique<MainWindow>(&m_files, *m_dialogs);
  }

  QTemporaryDir m_samples;
  QStringList m_parts;
  std::unique_ptr<QTemporaryDir> m_out;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
  std::vector<std::string> m_files;
};

KORMERGE_GUI_TEST(MergeTest)

#include "merge_test.moc"
