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
#include "gui/merge_wait.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/main_window.h"
#include "mainwindow/recordings/recording_list.h"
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

}  // namespace

// The window's offer to repair a recording cut short, as a person uses it: Alt+P, the repair on
// its own thread, its copy in the row's place; closing while it runs. The decisions about it are
// the window model's (tests/window_model).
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

  // Alt+P writes <name>_repaired.tsd beside it, as the core repairs it, which takes the row's
  // place and lets the recordings merge; what was kept and lost is told. The original is not
  // changed.
  void aRecordingCutShortIsRepairedInItsPlace() {
    const QByteArray original = ReadAll(m_cut);
    const QByteArray expected = CoreRepairOf(*m_dir, m_cut);
    QVERIFY(!expected.isEmpty());
    auto window = OpenAndLookForRepairs({m_rec1, m_cut, m_rec2});
    QListWidget* list = Control<QListWidget>(*window, kRecordingList);
    QPushButton* repair = Control<QPushButton>(*window, kRepairButton);
    QCOMPARE(list->item(2)->text(),
             "CUT SHORT: " + m_cut + QStringLiteral(" \u2014 Repair a copy..."));
    QVERIFY(list->item(2)->toolTip().contains("Failed to read Summary information at end of file"));
    QVERIFY(repair->isVisible());
    QVERIFY(!repair->isEnabled());  // until its row is selected
    list->setCurrentRow(2);
    QVERIFY(repair->isEnabled());

    m_dialogs->answers = {kYes};
    // The mnemonic presses the button as a click does, a moment later.
    QTest::keyClick(window.get(), Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(m_dialogs->questions.size(), 1);
    QVERIFY(m_dialogs->questions[0].contains("Repair a copy of " + m_cut + "?"));
    QVERIFY(QTest::qWaitFor([&] { return !window->IsRepairing(); }, 60000));

    QCOMPARE(ReadAll(m_repaired), expected);
    QCOMPARE(ReadAll(m_cut), original);
    QCOMPARE(ItemTexts(*list), (QStringList{m_rec1, m_rec2, m_repaired}));
    QCOMPARE(list->currentRow(), 2);
    QVERIFY(Control<QPushButton>(*window, kMergeButton)->isEnabled());
    QVERIFY(!repair->isVisible());
    QCOMPARE(m_dialogs->told.size(), 1);
    QVERIFY(m_dialogs->told.front().startsWith("Repaired " + m_cut + " into " + m_repaired));
    // Cut inside its summary packet, after its counts: they are kept.
    QVERIFY2(m_dialogs->told.front().contains("aux are those of its own summary packet"),
             qPrintable(m_dialogs->told.front()));
    // Whole lines, so that the merge's first line starts on a line of its own.
    QVERIFY(Control<QPlainTextEdit>(*window, kLog)->toPlainText().endsWith("is not changed.\n"));
  }

  // Escape or closing the window during a repair asks first; Yes stops it and closes, leaving no
  // copy and nothing staged.
  void closingDuringARepairStopsItOnAYes_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("close") << QStringLiteral("close");
  }
  void closingDuringARepairStopsItOnAYes() {
    QFETCH(QString, how);
    auto window = OpenAndLookForRepairs({m_rec1, m_cut});
    Control<QListWidget>(*window, kRecordingList)->setCurrentRow(1);
    m_dialogs->answers = {kYes, kYes};
    Control<QPushButton>(*window, kRepairButton)->click();
    // The repair's end reaches the window only through its event loop: it is still running.
    QVERIFY(window->IsRepairing());
    if (how == "escape") QTest::keyClick(window.get(), Qt::Key_Escape);
    if (how == "close") window->close();
    QCOMPARE(m_dialogs->questions.size(), 2);
    QVERIFY2(m_dialogs->questions[1].startsWith("Stop the repair and close the window?"),
             qPrintable(m_dialogs->questions[1]));
    QVERIFY(!window->isVisible());
    QVERIFY(!window->IsRepairing());
    QVERIFY(!QFile::exists(m_repaired));
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*partial*")}), QStringList());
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

 private:
  // Shown, as a person sees it, once the files that did not load have been read whole.
  std::unique_ptr<MainWindow> OpenAndLookForRepairs(const QStringList& paths) {
    auto window = WindowOn(Paths(paths), *m_dialogs);
    window->show();
    if (!QTest::qWaitForWindowActive(window.get())) qWarning("the window is not active");
    if (!QTest::qWaitFor([&] { return !window->IsLookingForRepairs(); }, 60000))
      qWarning("the failed files are still being read");
    return window;
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
  QString m_rec1, m_rec2, m_cut, m_repaired;
};

KORMERGE_GUI_TEST(RepairOfferTest)

#include "repair_offer_test.moc"
