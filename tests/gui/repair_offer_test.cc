// The window's offer to repair a chosen file that did not load because it was cut short.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/main_window.h"
#include "mainwindow/recording_list.h"
#include "platform/file_system.h"
#include "repair/repair.h"

namespace {

// A recording of `name` whose last `cut` bytes are lost, as a recorder whose battery died
// leaves it: its summary packet goes with them.
QString WriteCutShort(const QTemporaryDir& dir, const QString& name, int hour, qint64 cut) {
  const QString path = WriteRecording(dir, name, hour, 0, TwoChannels());
  QFile file(path);
  file.resize(file.size() - cut);
  return path;
}

// What the repair writes for `path`, by the core that `kormerge-cli repair` runs too.
QByteArray CoreRepairOf(const QTemporaryDir& dir, const QString& path) {
  const QString output = dir.filePath(QStringLiteral("by-the-core.tsd"));
  const RepairResult result =
      Repair(QFile::encodeName(path).toStdString(), QFile::encodeName(output).toStdString());
  const QByteArray bytes = result.written ? ReadAll(output) : QByteArray();
  QFile::remove(output);
  return bytes;
}

// As a person double-clicks: the view opens only the row that was pressed first.
void DoubleClick(QListWidget& list, int row) {
  const QPoint centre = list.visualItemRect(list.item(row)).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centre);
}

}  // namespace

class RepairOfferTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_rec1 = WriteRecording(*m_dir, QStringLiteral("rec1.tsd"), 9, 0, TwoChannels());
    m_rec2 = WriteRecording(*m_dir, QStringLiteral("rec2.tsd"), 10, 0, TwoChannels());
    m_cut = WriteCutShort(*m_dir, QStringLiteral("night.tsd"), 11, 10);
    m_repaired = m_dir->filePath(QStringLiteral("night_repaired.tsd"));
  }

  // The row of a file cut short says so and offers the repair; Alt+P writes
  // <name>_repaired.tsd beside it, as the core repairs it, which takes the row's place and lets
  // the recordings merge. The original is not changed.
  void aRecordingCutShortIsRepairedInItsPlace() {
    const QByteArray original = ReadAll(m_cut);
    const QByteArray expected = CoreRepairOf(*m_dir, m_cut);
    QVERIFY(!expected.isEmpty());
    auto window = OpenAndLookForRepairs({m_rec1, m_cut, m_rec2});
    QListWidget* list = Control<QListWidget>(*window, kRecordingList);
    QPushButton* repair = Control<QPushButton>(*window, kRepairButton);
    QPushButton* merge = Control<QPushButton>(*window, kMergeButton);
    QCOMPARE(ItemTexts(*list),
             (QStringList{m_rec1, m_rec2,
                          "CUT SHORT: " + m_cut + QStringLiteral(" \u2014 Repair a copy...")}));
    QCOMPARE(Control<QLabel>(*window, kStatus)->text(),
             QStringLiteral("A file was cut short: repair a copy (Alt+P) or remove it (Delete)."));
    QVERIFY(list->item(2)->toolTip().contains("Failed to read Summary information at end of file"));
    QVERIFY(repair->isVisible());
    QVERIFY(!repair->isEnabled());  // until its row is selected
    QVERIFY(!merge->isEnabled());
    list->setCurrentRow(0);
    QVERIFY(!repair->isEnabled());
    list->setCurrentRow(2);
    QVERIFY(repair->isEnabled());
    const RepairPlan plan =
        PlanRepair(QFile::encodeName(m_cut).toStdString(), platform::DefaultFileSystem());
    QVERIFY(plan.closed);  // the summary packet went with the end: the repair closes the segment
    const QString kept =
        QStringLiteral("%1 of %2 bytes").arg(plan.salvage_point).arg(original.size());
    QVERIFY2(Control<QLabel>(*window, kInfoText)->text().contains(kept),
             qPrintable(Control<QLabel>(*window, kInfoText)->text()));

    m_dialogs->yesNoAnswers = {true};
    QString told;
    KeepWhatIsTold(told);
    // The mnemonic presses the button as a click does, a moment later.
    QTest::keyClick(window.get(), Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(m_dialogs->yesNoQuestions.size(), 1);
    QVERIFY(m_dialogs->yesNoQuestions[0].contains("Repair a copy of " + m_cut + "?"));
    QVERIFY(m_dialogs->yesNoQuestions[0].contains(m_repaired));
    QVERIFY(m_dialogs->yesNoQuestions[0].contains("keeps the first " + kept));
    QVERIFY(QTest::qWaitFor([&] { return !window->IsRepairing(); }, 60000));

    QCOMPARE(ReadAll(m_repaired), expected);
    QCOMPARE(ReadAll(m_cut), original);
    QCOMPARE(ItemTexts(*list), (QStringList{m_rec1, m_rec2, m_repaired}));
    QCOMPARE(window->Files(), Paths({m_rec1, m_rec2, m_repaired}));
    QCOMPARE(list->currentRow(), 2);
    QVERIFY(merge->isEnabled());
    QVERIFY(!repair->isVisible());
    // What was kept and what was lost, told and in the log.
    for (const QString& part : {"Repaired " + m_cut + " into " + m_repaired, "Kept: " + kept,
                                QStringLiteral("Closed by the repair: segment 1"),
                                // Cut inside its summary packet, after its counts: they are kept.
                                QStringLiteral("aux are those of its own summary packet")}) {
      QVERIFY2(told.contains(part), qPrintable(told));
      QVERIFY(Control<QPlainTextEdit>(*window, kLog)->toPlainText().contains(part));
    }
    // Whole lines, so that the merge's first line starts on a line of its own.
    QVERIFY(Control<QPlainTextEdit>(*window, kLog)->toPlainText().endsWith("is not changed.\n"));
  }

  // When <name>_repaired.tsd is taken (by a file, a folder or a link to nothing) the window asks
  // where; the file there stays as it was, and a cancelled question writes nothing.
  void aTakenNameIsAskedFor_data() {
    QTest::addColumn<QString>("taker");
    QTest::newRow("file") << QStringLiteral("file");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("link to nothing") << QStringLiteral("link");
  }
  void aTakenNameIsAskedFor() {
    QFETCH(QString, taker);
    if (taker == "file") WriteText(m_repaired, "an earlier repair");
    if (taker == "folder") QVERIFY(QDir().mkdir(m_repaired));
    if (taker == "link") QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("gone")), m_repaired));
    const QFileInfo before(m_repaired);
    const QString elsewhere = m_dir->filePath(QStringLiteral("night-again.tsd"));
    auto window = OpenAndLookForRepairs({m_rec1, m_cut});
    QListWidget* list = Control<QListWidget>(*window, kRecordingList);
    list->setCurrentRow(1);
    m_dialogs->outputChoices = {std::nullopt, elsewhere};

    // It starts at the next free name, as `kormerge-cli check` proposes: pressing Save there
    // works, where the taken name would only fail.
    const QString free = m_dir->filePath(QStringLiteral("night_repaired-2.tsd"));
    DoubleClick(*list, 1);
    QCOMPARE(m_dialogs->outputDialogStarts, QStringList{free});
    QVERIFY(!window->IsRepairing());
    QCOMPARE(list->count(), 2);

    QPushButton* repair = Control<QPushButton>(*window, kRepairButton);
    repair->click();
    QCOMPARE(m_dialogs->outputDialogStarts, (QStringList{free, free}));
    QVERIFY(m_dialogs->yesNoQuestions.isEmpty());
    // Running, off the window's thread: one repair at a time.
    QVERIFY(window->IsRepairing());
    QVERIFY(!repair->isEnabled());
    QVERIFY(Control<QLabel>(*window, kStatus)->text().startsWith("Writing a repaired copy"));
    QVERIFY(QTest::qWaitFor([&] { return !window->IsRepairing(); }, 60000));
    QCOMPARE(ReadAll(elsewhere), CoreRepairOf(*m_dir, m_cut));
    const QFileInfo after(m_repaired);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isDir(), before.isDir());
    if (taker == "file") QCOMPARE(ReadAll(m_repaired), QByteArray("an earlier repair"));
    QCOMPARE(ItemTexts(*list), (QStringList{m_rec1, elsewhere}));
  }

  // A repair that fails says why and leaves the row as it was.
  void aFailedRepairLeavesTheRow() {
    WriteText(m_repaired, "an earlier repair");
    auto window = OpenAndLookForRepairs({m_rec1, m_cut});
    QListWidget* list = Control<QListWidget>(*window, kRecordingList);
    const QStringList before = ItemTexts(*list);
    list->setCurrentRow(1);
    m_dialogs->outputChoices = {m_dir->filePath(QStringLiteral("no-such-folder/night.tsd"))};
    QString told;
    KeepWhatIsTold(told);
    Control<QPushButton>(*window, kRepairButton)->click();
    QVERIFY(QTest::qWaitFor([&] { return !window->IsRepairing(); }, 60000));
    QVERIFY2(told.contains("failed: output folder does not exist"), qPrintable(told));
    QVERIFY(told.contains("The original is not changed."));
    QCOMPARE(ItemTexts(*list), before);
    QVERIFY(Control<QPushButton>(*window, kRepairButton)->isEnabled());
    QVERIFY(!Control<QPushButton>(*window, kMergeButton)->isEnabled());
  }

  // A file that went or was mended after it was read is told in sentences that end once.
  void aFileChangedSinceItWasReadIsTold_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    QTest::newRow("deleted") << QStringLiteral("delete") << QStringLiteral("was not found.");
    QTest::newRow("made whole") << QStringLiteral("whole")
                                << QStringLiteral("has nothing to repair now");
  }
  void aFileChangedSinceItWasReadIsTold() {
    QFETCH(QString, change);
    QFETCH(QString, expected);
    auto window = OpenAndLookForRepairs({m_rec1, m_cut});
    Control<QListWidget>(*window, kRecordingList)->setCurrentRow(1);
    QFile::remove(m_cut);
    if (change == "whole") QFile::copy(m_rec2, m_cut);
    m_dialogs->yesNoAnswers = {true};
    QString told;
    KeepWhatIsTold(told);
    Control<QPushButton>(*window, kRepairButton)->click();
    QVERIFY(QTest::qWaitFor([&] { return !window->IsRepairing(); }, 60000));
    QVERIFY2(told.contains(expected), qPrintable(told));
    QVERIFY2(!told.contains(".."), qPrintable(told));
    QVERIFY(!QFile::exists(m_repaired));
  }

  // Escape and closing the window during a repair ask first, as during a merge: No lets the
  // repair finish and list its copy, Yes stops it and closes, leaving no copy and nothing staged.
  void closingDuringARepairAsks_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("stop");
    QTest::newRow("Escape, No") << QStringLiteral("escape") << false;
    QTest::newRow("Escape, Yes") << QStringLiteral("escape") << true;
    QTest::newRow("close, No") << QStringLiteral("close") << false;
    QTest::newRow("close, Yes") << QStringLiteral("close") << true;
  }
  void closingDuringARepairAsks() {
    QFETCH(QString, how);
    QFETCH(bool, stop);
    auto window = OpenAndLookForRepairs({m_rec1, m_cut});
    QListWidget* list = Control<QListWidget>(*window, kRecordingList);
    list->setCurrentRow(1);
    m_dialogs->yesNoAnswers = {true, stop};
    Control<QPushButton>(*window, kRepairButton)->click();
    // The repair's end reaches the window only through its event loop: it is still running.
    QVERIFY(window->IsRepairing());
    if (how == "escape") QTest::keyClick(window.get(), Qt::Key_Escape);
    if (how == "close") window->close();
    QCOMPARE(m_dialogs->yesNoQuestions.size(), 2);
    QVERIFY2(m_dialogs->yesNoQuestions[1].startsWith("Stop the repair and close the window?"),
             qPrintable(m_dialogs->yesNoQuestions[1]));
    QCOMPARE(window->isVisible(), !stop);
    QVERIFY(QTest::qWaitFor([&] { return !window->IsRepairing(); }, 60000));
    QCOMPARE(QFile::exists(m_repaired), !stop);
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*partial*")}), QStringList());
    if (!stop) QCOMPARE(ItemTexts(*list), (QStringList{m_rec1, m_repaired}));
  }

  // A repair goes on when its row is removed; until it ends nothing else is merged, so that
  // its report never lands in the middle of a merge's log.
  void aRepairWhoseRowIsRemovedHoldsTheMergeUntilItEnds() {
    auto window = OpenAndLookForRepairs({m_rec1, m_rec2, m_cut});
    QListWidget* list = Control<QListWidget>(*window, kRecordingList);
    QPushButton* merge = Control<QPushButton>(*window, kMergeButton);
    list->setCurrentRow(2);
    m_dialogs->yesNoAnswers = {true};
    Control<QPushButton>(*window, kRepairButton)->click();
    QVERIFY(window->IsRepairing());
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(ItemTexts(*list), (QStringList{m_rec1, m_rec2}));
    QVERIFY(window->IsRepairing());
    QVERIFY(!merge->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return !window->IsRepairing(); }, 60000));
    QVERIFY(QFile::exists(m_repaired));
    QCOMPARE(ItemTexts(*list), (QStringList{m_rec1, m_rec2}));
    QVERIFY(merge->isEnabled());
    QVERIFY(!Control<QPushButton>(*window, kRepairButton)->isVisible());
  }

  // A row too long for the list loses the middle of its folders: the words around the path and
  // the file's name stay, so that a cut-short row still says which file and what to do.
  void aLongRowKeepsItsWordsAndTheFileName_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    const QString path = QStringLiteral("/srv/lab/archive/2026/week-49/night/subjB_part2.tsd");
    QTest::newRow("a recording") << path << path;
    QTest::newRow("cut short") << "CUT SHORT: " + path + QStringLiteral(" \u2014 Repair a copy...")
                               << path;
    QTest::newRow("not loaded") << "NOT LOADED: " + path + " (Couldn't read file header)" << path;
  }
  void aLongRowKeepsItsWordsAndTheFileName() {
    QFETCH(QString, text);
    QFETCH(QString, path);
    const QFontMetrics metrics(QApplication::font());
    const qsizetype at = text.indexOf(path);
    const QString around =
        text.left(at) + QStringLiteral("subjB_part2.tsd") + text.mid(at + path.size());
    const int width = metrics.horizontalAdvance(around + QStringLiteral("/srv\u2026/"));
    const QString fitted = FittedRowText(text, path, metrics, width);
    QVERIFY2(metrics.horizontalAdvance(fitted) <= width, qPrintable(fitted));
    QVERIFY2(fitted.startsWith(text.left(at) + QStringLiteral("/")), qPrintable(fitted));
    QVERIFY2(fitted.endsWith(QStringLiteral("subjB_part2.tsd") + text.mid(at + path.size())),
             qPrintable(fitted));
    QVERIFY(fitted.contains(QStringLiteral("\u2026")));
    // Narrower than the words around the path: the folders go first, then the words after it.
    const QString start = text.left(at) + QStringLiteral("\u2026/subjB_part2.tsd");
    const int narrow = metrics.horizontalAdvance(start + QStringLiteral(" (Cou\u2026"));
    const QString squeezed = FittedRowText(text, path, metrics, narrow);
    QVERIFY2(squeezed.startsWith(text.left(at)), qPrintable(squeezed));
    QVERIFY2(squeezed.contains(QStringLiteral("\u2026")) &&
                 squeezed.contains(QStringLiteral("/subjB_part2.tsd")),
             qPrintable(squeezed));
    QVERIFY2(metrics.horizontalAdvance(squeezed) <= narrow, qPrintable(squeezed));
    // With room, the row is left as it is.
    QCOMPARE(FittedRowText(text, path, metrics, metrics.horizontalAdvance(text)), text);
  }

  // Only a file cut short is offered the repair; one that failed for another reason is not,
  // whether double-clicked or not.
  void otherFailuresAreNotOffered_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("headerBytes");  // of a recording: cut inside its header
    QTest::newRow("text") << QStringLiteral("notes.tsd") << QByteArray("not a recording\n") << 0;
    QTest::newRow("cut in its header") << QStringLiteral("header.tsd") << QByteArray() << 300;
    QTest::newRow("missing") << QStringLiteral("missing.tsd") << QByteArray() << 0;
  }
  void otherFailuresAreNotOffered() {
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    QFETCH(int, headerBytes);
    const QString path = m_dir->filePath(name);
    if (headerBytes > 0) WriteText(path, ReadAll(m_rec2).left(headerBytes));
    if (!text.isEmpty()) WriteText(path, text);
    auto window = OpenAndLookForRepairs({m_rec1, path});
    QListWidget* list = Control<QListWidget>(*window, kRecordingList);
    QVERIFY(list->item(1)->text().startsWith("NOT LOADED: " + path + " ("));
    QVERIFY(!list->item(1)->text().contains("CUT SHORT"));
    list->setCurrentRow(1);
    QVERIFY(!Control<QPushButton>(*window, kRepairButton)->isVisible());
    DoubleClick(*list, 1);
    QVERIFY(m_dialogs->yesNoQuestions.isEmpty());
    QVERIFY(m_dialogs->outputDialogStarts.isEmpty());
    QVERIFY(!window->IsRepairing());
  }

 private:
  // Shown, as a person sees it, once the files that did not load have been read whole.
  // The text of each message the window shows goes into `told`, and the message is closed.
  void KeepWhatIsTold(QString& told) {
    m_dialogs->onModal = [&told](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) told = box->text();
      return int(QMessageBox::Ok);
    };
  }

  std::unique_ptr<MainWindow> OpenAndLookForRepairs(const QStringList& paths) {
    m_files = Paths(paths);
    auto window = std::make_unique<MainWindow>(&m_files, *m_dialogs);
    window->show();
    if (!QTest::qWaitForWindowActive(window.get())) qWarning("the window is not active");
    if (!QTest::qWaitFor([&] { return !window->IsLookingForRepairs(); }, 60000))
      qWarning("the failed files are still being read");
    return window;
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
  QString m_rec1, m_rec2, m_cut, m_repaired;
  std::vector<std::string> m_files;
};

KORMERGE_GUI_TEST(RepairOfferTest)

#include "repair_offer_test.moc"
