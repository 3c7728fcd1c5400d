#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/merge_wait.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/main_window.h"
#include "mainwindow/recordings/recordings_page_widget.h"

namespace {

// The shown controls of `window` whose name, as a screen reader gets it, says nothing: empty, or
// no word at all ("..."). Empty when every one has a name.
QStringList Unnamed(const QWidget& window) {
  QStringList unnamed;
  const QWidget& page = static_cast<const MainWindow&>(window).RecordingsWidget();
  for (QWidget* widget : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!widget->isVisible() || widget->inherits("QSizeGrip")) continue;
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
    const QString name = control ? control->text(QAccessible::Name) : QString();
    if (!name.contains(QRegularExpression(QStringLiteral("\\w{2}"))))
      unnamed << widget->objectName() + " \"" + name + "\"";
  }
  return unnamed;
}

}  // namespace

// What a screen reader gets of the window: a name for every control, in each stage of a merge,
// and the status by what it says.
class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_dialogs = std::make_unique<ScriptedDialogs>();
  }

  // Before the merge (the check list shown), while it runs, and after it was stopped (the
  // buttons that offer to delete its output and to try again shown).
  void everyShownControlHasAName() {
    const QString older = WriteRecording(*m_dir, "older.tsd", 9, 0, TwoChannels());
    // A newer recorder release: a check before the merge, and a question during it.
    const QString newer =
        WriteRecording(*m_dir, "newer.tsd", 10, 0, TwoChannels(), "SUBJ-001", 0x00020000);
    auto opened = WindowOn(Paths({older, newer}), *m_dialogs);
    MainWindow& window = *opened;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(PlanIsRead(window));
    QVERIFY(Control<QWidget>(window, kCheckList)->isVisible());
    QCOMPARE(Unnamed(window), QStringList());

    QStringList during;
    // Stopped while the newer release is asked about: Yes to the stop, then Ignore.
    m_dialogs->answers = {kYes, kIgnore};
    bool stopped = false;
    m_dialogs->whileAsking = [&] {
      if (std::exchange(stopped, true)) return;
      during = Unnamed(window);
      QVERIFY(Control<QWidget>(window, kProgress)->isVisible());
      QVERIFY(Control<QWidget>(window, kStopButton)->isVisible());
      Control<QPushButton>(window, kStopButton)->click();
    };
    Control<QPushButton>(window, kMergeButton)->click();
    QVERIFY(MergeEnds(window));
    QTest::qWait(0);
    m_dialogs->whileAsking = nullptr;
    QCOMPARE(during, QStringList());
    QVERIFY(Control<QWidget>(window, kDeletePartialButton)->isVisible());
    QVERIFY(Control<QWidget>(window, kTryAgainButton)->isVisible());
    QCOMPARE(Unnamed(window), QStringList());
  }

  // The status line is read by what it says, and a change of it is a change of its name,
  // which a screen reader announces.
  void theStatusIsReadByWhatItSays() {
    const QString first = WriteRecording(*m_dir, "a.tsd", 9, 0, TwoChannels());
    const QString second = WriteRecording(*m_dir, "b.tsd", 10, 0, TwoChannels());
    auto opened = WindowOn(Paths({first, second}), *m_dialogs);
    MainWindow& window = *opened;
    auto* status = Control<QLabel>(window, kStatus);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(status);
    QVERIFY(read);
    QCOMPARE(status->text(), QString());
    QCOMPARE(read->text(QAccessible::Name), QStringLiteral("Status"));

    Control<QLineEdit>(window, kOutputFile)->setText(second);
    QVERIFY(!status->text().isEmpty());
    QCOMPARE(read->text(QAccessible::Name), "Status: " + status->text());
  }

 private:
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
};

KORMERGE_GUI_TEST(AccessibilityTest)

#include "accessibility_test.moc"
