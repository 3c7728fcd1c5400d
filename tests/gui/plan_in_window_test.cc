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
#include "mainwindow/main_window.h"
#include "mainwindow/recordings/details_view.h"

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

// What the merge plan knows, shown before the merge: why a channel is left out, on its row and on
// its line of the details, and the checks, which open the merge's log.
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

  // The checks open the merge's log, each a warning line, so that the log keeps them.
  void theChecksOpenTheLog() {
    const QString first = WriteRecording(*m_dir, "a.tsd", 9, 0, TwoChannels());
    const QString second = WriteRecording(*m_dir, "b.tsd", 9, 0, TwoChannels(), "OTHER");
    auto window = Open({first, second});
    QVERIFY(PlanIsRead(*window));
    const QStringList checks = ItemTexts(*Control<QListWidget>(*window, kCheckList));
    QVERIFY(!checks.isEmpty());
    // Several subjects, and an overlap, are merged only after a Yes to each.
    m_dialogs->answers = {kYes, kYes};
    Control<QPushButton>(*window, kMergeButton)->click();
    QVERIFY(MergeEnds(*window));
    const QStringList log =
        Control<QPlainTextEdit>(*window, kLog)->toPlainText().split('\n', Qt::SkipEmptyParts);
    QVERIFY2(log.size() > 1 && log[0].startsWith("WARNING: ") && checks.contains(log[0].mid(9)),
             qPrintable(log.join('\n')));
  }

 private:
  std::unique_ptr<MainWindow> Open(const QStringList& paths) {
    return WindowOn(Paths(paths), *m_dialogs);
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
};

KORMERGE_GUI_TEST(PlanInWindowTest)

#include "plan_in_window_test.moc"
