#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/merge_wait.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/details_view.h"
#include "mainwindow/main_window.h"

namespace {

using Fields = RecordingBuilder::ChannelFields;

// The tool tips of the details view, line by line from the top, empty lines of tips left out.
QStringList DetailsTips(const DetailsView& view) {
  QStringList tips;
  for (int y = 0; y < view.height(); ++y) {
    const QString tip = view.LineTipAt(QPoint(5, y));
    if (!tip.isEmpty() && (tips.isEmpty() || tips.back() != tip)) tips << tip;
  }
  return tips;
}

}  // namespace

// What the merge plan knows, shown before the merge: why a channel is left out, the checks a
// person should know of, and the question before merging several subjects.
class PlanInWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_dialogs = std::make_unique<ScriptedDialogs>();
  }

  // A channel's reason is read on its row of the channel list, without the mouse, and on hover
  // over its line in the details.
  void channelReasonsOnTheChannelListAndTheDetailsLines() {
    const QString first =
        WriteRecording(*m_dir, "first.tsd", 9, 0,
                       {Fields{.name = "EEG", .sampleInterval = 4, .index = 0x8000},
                        Fields{.name = "EMG", .sampleInterval = 8, .index = 0x8001},
                        Fields{.name = "RESP", .index = 0x8002, .active = 0}});
    const QString second =
        WriteRecording(*m_dir, "second.tsd", 10, 0,
                       {Fields{.name = "EEG", .sampleInterval = 4, .index = 0x8000},
                        Fields{.name = "EMG", .sampleInterval = 2, .index = 0x8001},
                        Fields{.name = "POS", .index = 0x8002}});
    auto window = Open({second, first});

    // By channel name: the reason as the row shows it.
    QMap<QString, QString> tips;
    const QListWidget* channels = Control<QListWidget>(*window, kChannelList);
    for (int row = 0; row < channels->count(); ++row) {
      const QStringList parts = channels->item(row)->text().split(" \u2014 not merged: ");
      tips[parts.front()] = parts.size() > 1 ? parts.back() : QString();
      QCOMPARE(WithoutSpaces(channels->item(row)->toolTip()),
               WithoutSpaces(channels->item(row)->text()));
    }
    QCOMPARE(tips.keys(), (QStringList{"EEG", "EMG", "POS", "RESP"}));
    QCOMPARE(tips["EEG"], QString());  // merged
    QCOMPARE(tips["EMG"], "sample interval 2 ms in " + second + ", 8 ms in the earliest recording");
    QCOMPARE(tips["POS"], "only in " + second + ", not in the earliest recording");
    QCOMPARE(tips["RESP"], "not active in the earliest recording");

    // The details of the later recording: its lines of EMG and POS carry their reasons.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Control<QListWidget>(*window, kRecordingList)->setCurrentRow(1);
    const auto* details = Control<DetailsView>(*window, kInfoText);
    QCOMPARE(DetailsTips(*details), (QStringList{tips["EMG"], tips["POS"]}));
    Control<QListWidget>(*window, kRecordingList)->clearSelection();
    QCOMPARE(DetailsTips(*details), QStringList());
  }

  // Each row: how the second recording differs from the first, and one of the checks that the
  // check list shows. The checks warn; they do not stand in the way of the merge.
  void checksInTheirListAndTheLog_data() {
    QTest::addColumn<int>("startHour");
    QTest::addColumn<int>("startMinute");
    QTest::addColumn<bool>("otherChannels");
    QTest::addColumn<bool>("sameFile");
    QTest::addColumn<QString>("check");  // one of the checks; %1: first, %2: second

    QTest::newRow("overlap") << 9 << 0 << false << false
                             << "%2 starts 60 s before %1 stops: the recordings overlap";
    QTest::newRow("duplicate") << 9 << 30 << false << true
                               << "%2 is the same recording as %1 (same header, size and summary)";
    QTest::newRow("all data dropped")
        << 9 << 30 << true << false
        << "no channel of %2 would be merged: all its data would be dropped";
  }

  void checksInTheirListAndTheLog() {
    QFETCH(int, startHour);
    QFETCH(int, startMinute);
    QFETCH(bool, otherChannels);
    QFETCH(bool, sameFile);
    QFETCH(QString, check);
    const QString first = WriteRecording(*m_dir, "a.tsd", 9, 0, TwoChannels());
    QString second = m_dir->filePath("b.tsd");
    if (sameFile) {
      QVERIFY(QFile::copy(first, second));
    } else {
      second = WriteRecording(
          *m_dir, "b.tsd", startHour, startMinute,
          otherChannels ? std::vector<Fields>{{.name = "X", .index = 0x8000}} : TwoChannels());
    }
    auto window = Open({first, second});
    // The checks, then the packets the merge will drop, once the recordings have been read
    // whole: one row each, the whole text on hover.
    QTRY_VERIFY(!window->IsReadingWholePlan());
    const auto* list = Control<QListWidget>(*window, kCheckList);
    QVERIFY(!list->isHidden());
    QStringList checks, drops;
    for (const QString& row : ItemTexts(*list))
      (row.contains(" the merge drops ") ? drops : checks) << row;
    QCOMPARE(drops.filter("channel-not-merged").isEmpty(), !otherChannels);
    QVERIFY2(checks.contains(QString(check).replace("%1", first).replace("%2", second)),
             qPrintable(checks.join('\n')));
    // The status line holds the status only.
    const QString status = Control<QLabel>(*window, kStatus)->text();
    for (const QString& row : checks) QVERIFY2(!status.contains(row), qPrintable(status));
    QVERIFY(Control<QPushButton>(*window, kMergeButton)->isEnabled());

    // The log keeps them, ahead of the run (an overlap is merged only after a Yes).
    m_dialogs->yesNoAnswers = {true};
    window->OnMerge();
    QVERIFY(MergeEnds(*window));
    const QStringList log =
        Control<QPlainTextEdit>(*window, kLog)->toPlainText().split('\n', Qt::SkipEmptyParts);
    QStringList logged;
    for (const QString& row : checks) logged << "WARNING: " + row;
    QCOMPARE(log.mid(0, checks.size()), logged);
  }

  // Several subjects: asked first, No the default; No leaves the window as it was.
  void mixedSubjectsAreMergedOnlyWhenTheUserSaysSo_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
  }

  void mixedSubjectsAreMergedOnlyWhenTheUserSaysSo() {
    QFETCH(bool, answer);
    const QString a = WriteRecording(*m_dir, "a.tsd", 9, 0, TwoChannels(), "ALICE");
    const QString b = WriteRecording(*m_dir, "b.tsd", 10, 0, TwoChannels(), "BOB");
    const QString c = WriteRecording(*m_dir, "c.tsd", 11, 0, TwoChannels(), "ALICE");
    auto window = Open({a, b, c});
    QVERIFY(ItemTexts(*Control<QListWidget>(*window, kCheckList))
                .front()
                .startsWith("recordings of 2 subjects"));
    m_dialogs->yesNoAnswers = {answer};
    QTest::mouseClick(Control<QPushButton>(*window, kMergeButton), Qt::LeftButton);
    QVERIFY(MergeEnds(*window));

    QCOMPARE(m_dialogs->yesNoQuestions,
             QStringList{"These recordings belong to different subjects:\n\n"
                         "\"ALICE\": a.tsd, c.tsd\n\"BOB\": b.tsd\n\nMerge anyway?"});
    const QString output = m_dir->filePath("a_merged.tsd");
    QCOMPARE(QFile::exists(output), answer);
    QCOMPARE(Control<QPlainTextEdit>(*window, kLog)->isHidden(), !answer);
    QCOMPARE(Control<QPushButton>(*window, kMergeButton)->isEnabled(), !answer);
  }

  // Recordings that overlap, or one that repeats another (a merged file dropped beside its
  // parts): asked first, No the default; No merges nothing.
  void overlapsAreMergedOnlyWhenTheUserSaysSo_data() {
    QTest::addColumn<bool>("sameFile");
    QTest::addColumn<bool>("answer");
    QTest::newRow("overlap, no") << false << false;
    QTest::newRow("overlap, yes") << false << true;
    QTest::newRow("duplicate, no") << true << false;
  }

  void overlapsAreMergedOnlyWhenTheUserSaysSo() {
    QFETCH(bool, sameFile);
    QFETCH(bool, answer);
    const QString first = WriteRecording(*m_dir, "a.tsd", 9, 0, TwoChannels());
    const QString second = m_dir->filePath("b.tsd");
    if (sameFile) {
      QVERIFY(QFile::copy(first, second));
    } else {
      WriteRecording(*m_dir, "b.tsd", 9, 0, TwoChannels(), "SUBJ-001");
    }
    auto window = Open({first, second});
    if (answer) m_dialogs->yesNoAnswers = {true};
    QTest::mouseClick(Control<QPushButton>(*window, kMergeButton), Qt::LeftButton);
    QVERIFY(MergeEnds(*window));
    QCOMPARE(m_dialogs->yesNoQuestions.size(), 1);
    QVERIFY2(m_dialogs->yesNoQuestions.front().startsWith(
                 "These recordings overlap or repeat one another:\n\n" + second),
             qPrintable(m_dialogs->yesNoQuestions.front()));
    QVERIFY(m_dialogs->yesNoQuestions.front().endsWith("Merge anyway?"));
    QCOMPARE(QFile::exists(m_dir->filePath("a_merged.tsd")), answer);
    QCOMPARE(Control<QPlainTextEdit>(*window, kLog)->isHidden(), !answer);
  }

 private:
  std::unique_ptr<MainWindow> Open(const QStringList& paths) {
    m_files = Paths(paths);
    return std::make_unique<MainWindow>(&m_files, *m_dialogs);
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
  std::vector<std::string> m_files;
};

KORMERGE_GUI_TEST(PlanInWindowTest)

#include "plan_in_window_test.moc"
