#include <QElapsedTimer>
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
// After a failure: the status says what the failure left.
constexpr ViewState kFailed = {false, true, false, false, false, false,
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
    QCOMPARE(Control<QPushButton>(*window, kCloseButton)->text(), QStringLiteral("&Finish"));
    QCOMPARE(Control<QLabel>(*window, kStatus)->text(), "Merged into " + output);
    const QStringList log = LogLines(*window);
    QCOMPARE(log.front(), kSpareLeftOut);
    QCOMPARE(log[1], "Creating output file: " + output);
    QCOMPARE(Outcome(*window), QStringLiteral("merged"));
    QCOMPARE(log.back(), QStringLiteral("1 channel left out; dropped: 4 versioned-later-file "
                                        "packets, 1 channel-not-merged packet"));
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
    auto window = Open({m_parts[0]});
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
    QList<int> positions;
    QObject::connect(Control<QProgressBar>(*window, kProgress), &QProgressBar::valueChanged,
                     window.get(), [&](int value) { positions << value; });
    window->OnMerge();
    QVERIFY(MergeEnds(*window));
    // One bar for the whole merge: it never runs back for the next file.
    QVERIFY2(std::is_sorted(positions.begin(), positions.end()),
             qPrintable(QString::number(positions.size())));
    QCOMPARE(positions.back(), 100);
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
    const QString output = m_out->filePath("first_merged.tsd");
    QCOMPARE(log.mid(log.size() - 4),
             (QStringList{second + " was not found.", "No such file or directory",
                          "The incomplete output is in " + output +
                              ": it ends with the error and must not be used as a recording.",
                          "FAILED!"}));
    QVERIFY(log.filter(QRegularExpression("^: ")).isEmpty());
  }

  // Stop, Escape and closing the window during a merge ask first; Yes ends the run as a
  // failure that says so, in the log and at the end of the output, and keeps the log.
  // Closing the window says so in the question, and closes it once the merge has stopped.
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
    QVERIFY(m_dialogs->yesNoQuestions.front().startsWith(question + "\n\n"));
    QCOMPARE(StateOf(*window), kFailed);
    QCOMPARE(window->isVisible(), how != "close");
    const QStringList log = LogLines(*window);
    QCOMPARE(log.mid(log.size() - 3),
             (QStringList{"stopped by the user",
                          "The incomplete output is in " + output +
                              ": it ends with the error and must not be used as a recording.",
                          "FAILED!"}));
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
  // Each answer is a line of the log.
  void newerReleaseAsksInAMessageBox_data() {
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("lastLine");
    QTest::addColumn<QStringList>("answerLines");
    const QString asked = "newer recorder release 0x00020000: answered ";
    QTest::newRow("abort") << QList<int>{int(platform::Answer::kAbort)} << "FAILED!"
                           << QStringList{asked + "Abort: stopping the merge"};
    QTest::newRow("ignore") << QList<int>{int(platform::Answer::kIgnore)} << "merged"
                            << QStringList{"WARNING: " + asked +
                                           "Ignore: merging it, dropping what cannot be read"};
    QTest::newRow("retry, then ignore")
        << QList<int>{int(platform::Answer::kRetry), int(platform::Answer::kIgnore)} << "merged"
        << QStringList{asked + "Retry: asking again",
                       "WARNING: " + asked + "Ignore: merging it, dropping what cannot be read"};
  }

  void newerReleaseAsksInAMessageBox() {
    QFETCH(QList<int>, answers);
    QFETCH(QString, lastLine);
    QFETCH(QStringList, answerLines);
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
    QCOMPARE(LogLines(*window).filter("answered"), answerLines);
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

  // After a stopped merge the window names the incomplete output and says not to use it;
  // deletes it only after a Yes; and tries again with the same recordings and a free name.
  void incompleteOutputIsNamedDeletedOnAskingAndTriedAgain() {
    const QString older = WriteRecording(*m_out, "older.tsd", 9, 0, TwoChannels());
    const QString newer =
        WriteRecording(*m_out, "newer.tsd", 10, 0, TwoChannels(), "SUBJ-001", 0x00020000);
    auto window = Open({older, newer});
    const QString output = m_out->filePath("older_merged.tsd");
    QCOMPARE(Control<QLineEdit>(*window, kOutputFile)->text(), output);
    m_dialogs->yesNoAnswers = {true};
    m_dialogs->answers = {platform::Answer::kIgnore};
    m_dialogs->whileAsking = [&] {
      QTest::mouseClick(Control<QPushButton>(*window, kStopButton), Qt::LeftButton);
    };
    window->OnMerge();
    QVERIFY(MergeEnds(*window));
    m_dialogs->whileAsking = nullptr;

    const QString left = "The incomplete output is in " + output +
                         ": it ends with the error and must not be used as a recording.";
    QCOMPARE(Control<QLabel>(*window, kStatus)->text(), left);
    QCOMPARE(LogLines(*window).mid(LogLines(*window).size() - 2), (QStringList{left, "FAILED!"}));
    QVERIFY(ReadAll(output).endsWith("\nFATAL ERROR: stopped by the user\n"));
    QPushButton* remove = Control<QPushButton>(*window, kDeletePartialButton);
    QVERIFY(!remove->isHidden());
    QTest::mouseClick(remove, Qt::LeftButton);  // answered No
    QVERIFY(QFile::exists(output));
    m_dialogs->yesNoAnswers = {true};
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(m_dialogs->yesNoQuestions.size(), 3);
    QVERIFY(m_dialogs->yesNoQuestions[1].startsWith("Delete the incomplete output?\n\n" + output));
    QVERIFY(!QFile::exists(output));
    QVERIFY(remove->isHidden());
    QCOMPARE(Control<QLabel>(*window, kStatus)->text(), "Deleted the incomplete output " + output);

    // Again, as before the first try; this time it merges.
    WriteText(output, "taken meanwhile");
    QTest::mouseClick(Control<QPushButton>(*window, kTryAgainButton), Qt::LeftButton);
    QCOMPARE(StateOf(*window), kSelection);
    QCOMPARE(Control<QLineEdit>(*window, kOutputFile)->text(),
             m_out->filePath("older_merged-2.tsd"));
    QVERIFY(LogLines(*window).isEmpty());
    m_dialogs->answers = {platform::Answer::kIgnore};
    window->OnMerge();
    QVERIFY(MergeEnds(*window));
    QCOMPARE(Outcome(*window), QStringLiteral("merged"));
  }

  // A relative name goes beside the earliest recording, and the log names the whole path.
  void relativeNameMergesBesideTheRecordings() {
    auto window = Open({m_parts[0], m_parts[1]});
    Control<QLineEdit>(*window, kOutputFile)->setText("relative.tsd");
    window->OnMerge();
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
