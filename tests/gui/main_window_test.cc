/*
 * Drives a MainWindow through its widgets, each found by object name with Control, and checks
 * their texts, visibility, enabled state, accessible names, focus chain and keys. Before each test
 * function, init writes three recordings into a fresh temporary directory. Open then builds a
 * window on a chosen list of those paths, so each test works on its own window. Runs started by
 * Enter are awaited with MergeEnds before their output file or the window's state is read.
 */
#include "mainwindow/main_window.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/merge_wait.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/recordings/recordings_page_widget.h"

// The window's controls as a person meets them: their texts and names, the Tab order, Enter,
// Escape, Delete and F1. What the window decides is the window model's (tests/window_model).
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Replacing m_dir destroys the previous QTemporaryDir and its files, so no output from an
  // earlier test can make a name taken.
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Three readable recordings; the tests pass them out of order or beside a path that does not
    // exist.
    m_rec1 = WriteRecording(*m_dir, QStringLiteral("rec1.tsd"), 9, 0, TwoChannels());
    m_rec2 = WriteRecording(*m_dir, QStringLiteral("rec2.tsd"), 10, 0, TwoChannels());
    m_rec3 = WriteRecording(*m_dir, QStringLiteral("rec3.tsd"), 11, 0, TwoChannels());
  }

  void controlsBeforeTheMerge() {
    auto window = Open({m_rec1, m_rec2});
    QCOMPARE(window->windowTitle(), QStringLiteral("KorMerge"));
    QVERIFY(!window->windowIcon().isNull());

    // A null text skips the text check, while an empty text requires the button or label to show
    // none.
    struct Expected {
      const char* id;
      const char* text;
      bool hidden;
      bool enabled;
    };
    const Expected expected[] = {
        {kMergeButton, "&Merge", false, true},
        {kCloseButton, "&Close", false, true},
        {kRecordingList, "", false, true},
        {kLog, "", true, true},
        {kProgress, "", true, true},
        {kStatus, "", false, true},
        {kOutputFile, nullptr, false, true},
        {kChannelList, nullptr, false, true},
        {kCheckList, nullptr, true, true},  // nothing to say of these recordings
        {kOutputFileLabel, "&Output file:", false, true},
        {kBrowseButton, "...", false, true},
        {kAddButton, "&Add...", false, true},
        {kRemoveButton, "&Remove", false, false},
        {kMergeFolderButton, "Merge a &folder...", false, true},
        {kDeletePartialButton, nullptr, true, true},
        {kNewMergeButton, nullptr, true, true},
    };
    for (const Expected& control : expected) {
      const QWidget* widget = Control<QWidget>(*window, control.id);
      QCOMPARE(widget->isHidden(), control.hidden);
      QCOMPARE(widget->isEnabled(), control.enabled);
      if (!control.text) continue;
      // Stays empty for a widget that is neither a push button nor a label, so its row with ""
      // checks only visibility and enablement.
      QString text;
      if (auto* button = qobject_cast<const QPushButton*>(widget)) text = button->text();
      if (auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
      QCOMPARE(text, QString::fromLatin1(control.text));
    }
    // Being the default button is what lets Enter start a merge from the list or the output name
    // in enterPressesTheFocusedButton.
    QVERIFY(Control<QPushButton>(*window, kMergeButton)->isDefault());
  }

  // A screen reader announces each control by a name, not by its kind.
  void everyControlHasAName() {
    auto window = Open({m_rec1, m_rec2});
    for (const char* name : {kRecordingList, kChannelList, kCheckList, kInfoText, kLog, kStatus,
                             kProgress, kOutputFile, kBrowseButton})
      QVERIFY2(!Control<QWidget>(*window, name)->accessibleName().isEmpty(), name);
    // The buddy is where the label's &O mnemonic sends the focus.
    QCOMPARE(Control<QLabel>(*window, kOutputFileLabel)->buddy(),
             Control<QWidget>(*window, kOutputFile));
  }

  void tabOrderFollowsTheLayout() {
    auto window = Open({m_rec1, m_rec2});
    // Once round the focus chain, from the recording list.
    QWidget* first = Control<QWidget>(*window, kRecordingList);
    QStringList order{first->objectName()};
    // The chain holds hidden and disabled widgets too, so the expected order also names buttons
    // shown only in other states. Widgets whose parent is not the recordings widget are skipped.
    for (QWidget* widget = first->nextInFocusChain(); widget != first;
         widget = widget->nextInFocusChain()) {
      if ((widget->focusPolicy() & Qt::TabFocus) &&
          widget->parentWidget() == &window->RecordingsWidget())
        order << widget->objectName();
    }
    QStringList expected;
    for (const char* name :
         {kRecordingList, kAddButton, kRemoveButton, kRepairButton, kMergeFolderButton,
          kBackToFolderButton, kChannelList, kCheckList, kOutputFile, kBrowseButton,
          kDeletePartialButton, kKeepPartialButton, kTryAgainButton, kNewMergeButton,
          kOpenFolderButton, kStopButton, kCloseButton, kMergeButton})
      expected << name;
    QCOMPARE(order, expected);
  }

  // Delete removes the selected row, and the focus stays in the list on the row that took its
  // place; the channels are rows to read, reached by Tab, not boxes to click.
  void theListsByKeyboard() {
    const QString missing = m_dir->filePath(QStringLiteral("missing.tsd"));
    // Given out of order and with a missing file. The loaded recordings are expected as rec1,
    // rec2, rec3, with the missing one after them as row 3.
    auto window = Open({m_rec3, missing, m_rec1, m_rec2});
    // Shown and made active so that the key clicks and QApplication::focusWidget reflect real
    // keyboard focus.
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QListWidget* recordings = Control<QListWidget>(*window, kRecordingList);
    QCOMPARE(recordings->count(), 4);
    QVERIFY(recordings->item(3)->text().startsWith("NOT LOADED: " + missing));
    QVERIFY(!recordings->item(3)->icon().isNull());
    // Merge stays disabled while an unloaded file is in the list; deleting it enables Merge again.
    QVERIFY(!Control<QPushButton>(*window, kMergeButton)->isEnabled());
    recordings->setFocus();
    recordings->setCurrentRow(3);
    QVERIFY(Control<QLabel>(*window, kInfoText)->text().startsWith("This file did not load"));
    QTest::keyClick(recordings, Qt::Key_Delete);
    QCOMPARE(ItemTexts(*recordings), (QStringList{m_rec1, m_rec2, m_rec3}));
    // The deleted row was the last of four, so the row taking its place is the new last one, row 2
    // of 3.
    QCOMPARE(recordings->currentRow(), 2);
    QCOMPARE(QApplication::focusWidget(), recordings);
    QVERIFY(Control<QPushButton>(*window, kMergeButton)->isEnabled());

    QListWidget* channels = Control<QListWidget>(*window, kChannelList);
    QVERIFY(channels->focusPolicy() & Qt::TabFocus);
    for (int row = 0; row < channels->count(); ++row)
      QVERIFY(!(channels->item(row)->flags() & Qt::ItemIsUserCheckable));
  }

  // Enter presses the button that has the focus, Merge when no button has it; after a merge
  // the focus is on Finish, and Enter ends the window.
  void enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("merges");
    // Enter with the focus on Close ends the window without writing the output; Enter anywhere
    // else presses Merge.
    QTest::newRow("Close") << kCloseButton << false;
    QTest::newRow("Merge") << kMergeButton << true;
    QTest::newRow("the recording list") << kRecordingList << true;
    QTest::newRow("the output name") << kOutputFile << true;
  }

  void enterPressesTheFocusedButton() {
    QFETCH(QString, focus);
    QFETCH(bool, merges);
    auto window = Open({m_rec1, m_rec2});
    const QString output = m_dir->filePath(QStringLiteral("enter.tsd"));
    Control<QLineEdit>(*window, kOutputFile)->setText(output);
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QWidget* focused = Control<QWidget>(*window, focus.toLatin1().constData());
    focused->setFocus();
    QTest::keyClick(focused, Qt::Key_Return);
    QVERIFY(MergeEnds(*window));
    QCOMPARE(QFile::exists(output), merges);
    // A merge keeps the window open to show its result; Close hides it.
    QCOMPARE(window->isVisible(), merges);
    if (!merges) return;
    // After a merge the Close button is relabelled &Finish rather than replaced, so it is found by
    // the same name.
    QPushButton* finish = Control<QPushButton>(*window, kCloseButton);
    QCOMPARE(finish->text(), QStringLiteral("&Finish"));
    QCOMPARE(QApplication::focusWidget(), finish);
    QTest::keyClick(finish, Qt::Key_Return);
    QVERIFY(!window->isVisible());
  }

  void escapeAndCloseEndTheWindow_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("Close button") << QStringLiteral("button");
    QTest::newRow("window close") << QStringLiteral("close");
  }

  void escapeAndCloseEndTheWindow() {
    QFETCH(QString, how);
    auto window = Open({m_rec1, m_rec2});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Only the branch matching how runs, and each of the three must leave the window hidden.
    if (how == QLatin1String("escape")) QTest::keyClick(window.get(), Qt::Key_Escape);
    if (how == QLatin1String("button")) Control<QPushButton>(*window, kCloseButton)->click();
    if (how == QLatin1String("close")) window->close();
    QVERIFY(!window->isVisible());
  }

  void aboutBoxFromF1AndTheContextMenu() {
    // Its own dialogs and window, built here instead of by Open, so modalTitles holds only this
    // test's dialogs.
    ScriptedDialogs dialogs;
    MainWindow window(dialogs, platform::DefaultFileSystem());
    window.Open(Paths({m_rec1, m_rec2}));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::keyClick(&window, Qt::Key_F1);
    // F1 opens the about box as a modal dialog, which ScriptedDialogs records by its title.
    QCOMPARE(dialogs.modalTitles, QStringList{"About KorMerge"});

    QCOMPARE(window.contextMenuPolicy(), Qt::ActionsContextMenu);
    // With ActionsContextMenu the window's actions are its context menu, so the about action must
    // be its only entry.
    QCOMPARE(window.actions().size(), 1);
    QAction* about = window.actions().front();
    QCOMPARE(about->text(), QStringLiteral("&About KorMerge..."));
    about->trigger();
    // Triggering the menu action opens the same about box a second time.
    QCOMPARE(dialogs.modalTitles.size(), 2);
  }

 private:
  // Every window built here shares m_dialogs, which init does not reset.
  std::unique_ptr<MainWindow> Open(const QStringList& paths) {
    return WindowOn(Paths(paths), m_dialogs);
  }

  // Held by pointer so that init can replace it before each test function.
  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_rec1, m_rec2, m_rec3;
  ScriptedDialogs m_dialogs;
};

// Registers the class under the name "MainWindowTest", the first argument that makes gui_tests run
// only this class.
KORMERGE_GUI_TEST(MainWindowTest)

#include "main_window_test.moc"
