#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/merge_wait.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/main_window.h"

namespace {

// Longer lines are not read at a glance; a tool tip as wide as the screen covers the window.
constexpr int kReadableWidth = 80;

bool SameIcon(const QIcon& icon, QStyle::StandardPixmap standard, const QStyle& style) {
  return icon.pixmap(16).toImage() == style.standardIcon(standard).pixmap(16).toImage();
}

}  // namespace

// What a person should know of the recordings before the merge: a short list of its own, one
// row per check with its mark and its whole text, the whole text on hover in readable lines.
class CheckListTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A long folder, so that the checks that name files run past a readable line.
    const QString folder = "a folder with a rather long name/and the sessions of one night";
    QVERIFY(QDir(m_dir->path()).mkpath(folder));
    m_alice = WriteRecording(*m_dir, folder + "/alice_part1.tsd", 9, 0, TwoChannels(), "ALICE");
    m_bob = WriteRecording(*m_dir, folder + "/bob_part1.tsd", 9, 0, TwoChannels(), "BOB");
    m_later = WriteRecording(*m_dir, folder + "/alice_part2.tsd", 10, 0, TwoChannels(), "ALICE");
    m_dialogs = std::make_unique<ScriptedDialogs>();
  }

  // Two subjects starting at the same time: three checks, each a row with its mark (a warning,
  // or a note for what only describes the recordings), its text wrapped within the list, and
  // on hover the same text in lines of a readable width.
  void oneRowPerCheckWithItsWholeTextOnHover() {
    auto window = Open({m_alice, m_bob});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(PlanIsRead(*window));
    QListWidget* list = Control<QListWidget>(*window, kCheckList);
    QVERIFY(list->isVisible());

    const QStringList rows = ItemTexts(*list);
    QCOMPARE(rows.size(), 3);
    QVERIFY2(rows.front().startsWith("Recordings of 2 subjects"), qPrintable(rows.front()));
    const QString overlap =
        m_bob + " starts 60 s before " + m_alice + " stops: the recordings overlap.";
    const QString sameStart = m_alice + " and " + m_bob + " start at the same time.";
    QVERIFY2(rows.contains(overlap), qPrintable(rows.join('\n')));
    QVERIFY2(rows.contains(sameStart), qPrintable(rows.join('\n')));

    for (int row = 0; row < list->count(); ++row) {
      const QListWidgetItem* item = list->item(row);
      const bool note = item->text() == sameStart;
      QVERIFY(SameIcon(item->icon(),
                       note ? QStyle::SP_MessageBoxInformation : QStyle::SP_MessageBoxWarning,
                       *list->style()));
      // The whole text, in lines a person reads.
      const QString tip = item->toolTip();
      QCOMPARE(WithoutSpaces(tip), WithoutSpaces(item->text()));
      QVERIFY2(tip.count('\n') >= 1, qPrintable(tip));
      for (const QString& line : tip.split('\n'))
        QVERIFY2(line.size() <= kReadableWidth, qPrintable(line));
      // On the screen, wrapped within the list's width rather than cut at its edge.
      const QRect shown = list->visualItemRect(item);
      QVERIFY(shown.width() <= list->viewport()->width());
      QVERIFY2(shown.height() >= 2 * list->fontMetrics().lineSpacing(),
               qPrintable(QString::number(shown.height())));
    }
    // A short list: the rest of the window keeps its room.
    QVERIFY(list->height() < window->height() / 4);

    // The status line holds the status, none of the checks.
    const QString status = Control<QLabel>(*window, kStatus)->text();
    for (const QString& row : rows) QVERIFY2(!status.contains(row), qPrintable(status));
  }

  // Hidden while there is nothing to say; shown when a change of the set brings a check, hidden
  // again when it goes.
  void hiddenWithoutChecks() {
    auto window = Open({m_alice, m_later});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(PlanIsRead(*window));
    QListWidget* list = Control<QListWidget>(*window, kCheckList);
    QVERIFY(list->isHidden());
    QCOMPARE(list->count(), 0);

    m_dialogs->fileChoices = {Chosen({m_bob})};
    Control<QPushButton>(*window, kAddButton)->click();
    QVERIFY(PlanIsRead(*window));
    QVERIFY(list->isVisible());
    QVERIFY(ItemTexts(*list).front().startsWith("Recordings of 2 subjects"));

    QListWidget* recordings = Control<QListWidget>(*window, kRecordingList);
    recordings->setCurrentRow(int(ItemTexts(*recordings).indexOf(m_bob)));
    Control<QPushButton>(*window, kRemoveButton)->click();
    QVERIFY(PlanIsRead(*window));
    QVERIFY(list->isHidden());
  }

  // A screen reader reads each row with its mark in words, and the list's description holds
  // them all, so that a change of them is told.
  void aScreenReaderReadsTheMarksInWords() {
    auto window = Open({m_alice, m_bob});
    QVERIFY(PlanIsRead(*window));
    QListWidget* list = Control<QListWidget>(*window, kCheckList);
    QAccessibleInterface* checks = QAccessible::queryAccessibleInterface(list);
    QVERIFY(checks);
    QCOMPARE(checks->text(QAccessible::Name), QStringLiteral("Checks before the merge"));
    QStringList said;
    for (int row = 0; row < list->count(); ++row) {
      const QString text = list->item(row)->text();
      said << (text.endsWith("start at the same time.") ? "Note: " : "Warning: ") + text;
    }
    QCOMPARE(checks->text(QAccessible::Description), said.join('\n'));
    QStringList rows;
    for (int child = 0; child < checks->childCount(); ++child)
      rows << checks->child(child)->text(QAccessible::Name);
    QCOMPARE(rows, said);
  }

 private:
  std::unique_ptr<MainWindow> Open(const QStringList& paths) {
    return WindowOn(Paths(paths), *m_dialogs);
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_alice, m_bob, m_later;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
};

KORMERGE_GUI_TEST(CheckListTest)

#include "check_list_test.moc"
