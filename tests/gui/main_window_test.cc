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

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_rec1 = WriteRecording(*m_dir, QStringLiteral("rec1.tsd"), 9, 0, TwoChannels());
    m_rec2 = WriteRecording(*m_dir, QStringLiteral("rec2.tsd"), 10, 0, TwoChannels());
    m_rec3 = WriteRecording(*m_dir, QStringLiteral("rec3.tsd"), 11, 0, TwoChannels());
  }

  void controlsOfTheSelectionView() {
    auto window = Open({m_rec1, m_rec2});
    QCOMPARE(window->windowTitle(), QStringLiteral("KorMerge"));
    QVERIFY(!window->windowIcon().isNull());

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
    };
    for (const Expected& control : expected) {
      const QWidget* widget = Control<QWidget>(*window, control.id);
      QCOMPARE(widget->isHidden(), control.hidden);
      QCOMPARE(widget->isEnabled(), control.enabled);
      if (!control.text) continue;
      QString text;
      if (auto* button = qobject_cast<const QPushButton*>(widget)) text = button->text();
      if (auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
      QCOMPARE(text, QString::fromLatin1(control.text));
    }
    QVERIFY(Control<QPushButton>(*window, kMergeButton)->isDefault());
    const QProgressBar* progress = Control<QProgressBar>(*window, kProgress);
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 100);
  }

  // A screen reader announces each control by a name, not by its kind.
  void everyControlHasAName() {
    auto window = Open({m_rec1, m_rec2});
    for (const char* name : {kRecordingList, kChannelList, kCheckList, kInfoText, kLog, kStatus,
                             kProgress, kOutputFile, kBrowseButton})
      QVERIFY2(!Control<QWidget>(*window, name)->accessibleName().isEmpty(), name);
    QCOMPARE(Control<QLabel>(*window, kOutputFileLabel)->buddy(),
             Control<QWidget>(*window, kOutputFile));
  }

  void tabOrderFollowsTheLayout() {
    auto window = Open({m_rec1, m_rec2});
    // Once round the focus chain, from the recording list.
    QWidget* first = Control<QWidget>(*window, kRecordingList);
    QStringList order{first->objectName()};
    for (QWidget* widget = first->nextInFocusChain(); widget != first;
         widget = widget->nextInFocusChain()) {
      if ((widget->focusPolicy() & Qt::TabFocus) && widget->parentWidget() == window.get())
        order << widget->objectName();
    }
    QStringList expected;
    for (const char* name :
         {kRecordingList, kAddButton, kRemoveButton, kRepairButton, kMergeFolderButton,
          kChannelList, kCheckList, kOutputFile, kBrowseButton, kDeletePartialButton,
          kTryAgainButton, kStopButton, kCloseButton, kMergeButton})
      expected << name;
    QCOMPARE(order, expected);
  }

  // A chosen file that does not load stays listed after the recordings, marked with its
  // reason, and blocks the merge until it is removed; then the others merge.
  void aFileThatDoesNotLoadBlocksTheMergeUntilRemoved() {
    const QString missing = m_dir->filePath(QStringLiteral("missing.tsd"));
    const QString garbage = m_dir->filePath(QStringLiteral("notes.tsd"));
    WriteText(garbage, "not a recording");
    auto window = Open({m_rec3, missing, m_rec1, garbage, m_rec2});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QListWidget* recordings = Control<QListWidget>(*window, kRecordingList);
    const QLabel* details = Control<QLabel>(*window, kInfoText);
    const QString missingReason = missing + " was not found.";
    const QString garbageReason = garbage + ": Couldn't read file header";
    QCOMPARE(
        ItemTexts(*recordings),
        (QStringList{m_rec1, m_rec2, m_rec3, "NOT LOADED: " + missing + " (" + missingReason + ")",
                     "NOT LOADED: " + garbage + " (" + garbageReason + ")"}));
    QVERIFY(recordings->item(3)->toolTip().contains(missingReason));
    QVERIFY(!recordings->item(3)->icon().isNull());
    QCOMPARE(window->Files(), Paths({m_rec1, m_rec2, m_rec3}));
    QVERIFY(recordings->selectedItems().isEmpty());
    // Each with the reader's words, which name the file.
    QCOMPARE(details->text(), "The following file(s) failed to load:\n\r" + missingReason + "\n\r" +
                                  garbageReason + "\n\r");
    QCOMPARE(
        Control<QLabel>(*window, kStatus)->text(),
        QStringLiteral("2 chosen files did not load: remove them (Delete) to merge the others."));
    QPushButton* merge = Control<QPushButton>(*window, kMergeButton);
    QVERIFY(!merge->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_Return);
    QVERIFY(!window->IsMerging());

    // Selected, a failed row shows why in the details; Delete removes it and the focus stays
    // in the list, on the row that took its place.
    recordings->setCurrentRow(3);
    QVERIFY(details->text().startsWith("This file did not load"));
    QVERIFY(details->text().contains(missingReason));
    recordings->setFocus();
    QTest::keyClick(recordings, Qt::Key_Delete);
    QCOMPARE(recordings->count(), 4);
    QCOMPARE(recordings->currentRow(), 3);
    QVERIFY(recordings->item(3)->text().startsWith("NOT LOADED: " + garbage));
    QVERIFY(!merge->isEnabled());
    QTest::keyClick(recordings, Qt::Key_Delete);
    QCOMPARE(ItemTexts(*recordings), (QStringList{m_rec1, m_rec2, m_rec3}));
    QCOMPARE(recordings->currentRow(), 2);
    QCOMPARE(QApplication::focusWidget(), recordings);
    QVERIFY(merge->isEnabled());
    QCOMPARE(Control<QLabel>(*window, kStatus)->text(), QString());
    QCOMPARE(Control<QLineEdit>(*window, kOutputFile)->text(),
             m_dir->filePath(QStringLiteral("rec1_merged.tsd")));
  }

  void withoutFailuresShowsThePrompt() {
    auto window = Open({m_rec2, m_rec1});
    QCOMPARE(Control<QLabel>(*window, kInfoText)->text(),
             QStringLiteral("Select a file from the list above to display recording information"));
  }

  void allFailed() {
    const QString missing = m_dir->filePath(QStringLiteral("missing.tsd"));
    const QString folder = m_dir->path();
    auto window = Open({missing, folder});
    QCOMPARE(Control<QListWidget>(*window, kRecordingList)->count(), 2);
    QCOMPARE(Control<QListWidget>(*window, kChannelList)->count(), 0);
    QVERIFY(window->Files().empty());
    QVERIFY(window->Selection().empty());
    QCOMPARE(Control<QLineEdit>(*window, kOutputFile)->text(), QString());
    QCOMPARE(Control<QLabel>(*window, kInfoText)->text(),
             "The following file(s) failed to load:\n\r" + missing + " was not found.\n\r" +
                 folder + " is a folder, not a file.\n\r");
  }

  void equalStartTimesKeepTheChosenOrder() {
    const QString b = WriteRecording(*m_dir, QStringLiteral("b.tsd"), 9, 0, TwoChannels());
    const QString a = WriteRecording(*m_dir, QStringLiteral("a.tsd"), 9, 0, TwoChannels());
    auto window = Open({m_rec2, b, a});
    QCOMPARE(ItemTexts(*Control<QListWidget>(*window, kRecordingList)),
             (QStringList{b, a, m_rec2}));
    QCOMPARE(Control<QLineEdit>(*window, kOutputFile)->text(),
             m_dir->filePath(QStringLiteral("b_merged.tsd")));
  }

  // The earliest recording decides; the list sorts without regard to case, each row says
  // whether its channel is merged, and why not, in words the keyboard reaches.
  void channelList() {
    using Fields = RecordingBuilder::ChannelFields;
    const QString first = WriteRecording(
        *m_dir, QStringLiteral("first.tsd"), 8, 0,
        {Fields{.name = "EMG", .index = 0x8000}, Fields{.name = "eeg", .index = 0x8001},
         Fields{.name = "Resp", .index = 0x8002, .active = 0},
         Fields{.name = "Zeta", .index = 0x8003}});
    const QString second =
        WriteRecording(*m_dir, QStringLiteral("second.tsd"), 9, 0,
                       {Fields{.name = "EMG", .index = 0x8000},
                        Fields{.name = "eeg", .sampleInterval = 8, .index = 0x8001},
                        Fields{.name = "Alpha", .index = 0x8002}});
    auto window = Open({second, first});

    const ChannelSelection derived = {
        {"Alpha", false}, {"EMG", true}, {"Resp", false}, {"Zeta", true}, {"eeg", false}};
    QCOMPARE(window->Selection(), derived);
    QListWidget* channels = Control<QListWidget>(*window, kChannelList);
    const QString notMerged = QStringLiteral(" \u2014 not merged: ");
    QCOMPARE(
        ItemTexts(*channels),
        (QStringList{"Alpha" + notMerged + "only in " + second + ", not in the earliest recording",
                     "eeg" + notMerged + "sample interval 8 ms in " + second +
                         ", 4 ms in the earliest recording",
                     "EMG", "Resp" + notMerged + "not active in the earliest recording", "Zeta"}));
    QCOMPARE(MergedChannels(*channels), (QStringList{"EMG", "Zeta"}));
    // Not check boxes that cannot be clicked: rows to read, one after the other.
    QVERIFY(channels->isEnabled());
    QVERIFY(channels->focusPolicy() & Qt::TabFocus);
    for (int row = 0; row < channels->count(); ++row)
      QVERIFY(!(channels->item(row)->flags() & Qt::ItemIsUserCheckable));
  }

  // Enter presses the button that has the focus, Merge when no button has it; after a merge
  // the focus is on Finish, and Enter ends the window.
  void enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("merges");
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
    QCOMPARE(window->isVisible(), merges);
    if (!merges) return;
    QPushButton* finish = Control<QPushButton>(*window, kCloseButton);
    QCOMPARE(finish->text(), QStringLiteral("&Finish"));
    QCOMPARE(QApplication::focusWidget(), finish);
    QTest::keyClick(finish, Qt::Key_Return);
    QVERIFY(!window->isVisible());
  }

  void escapeAndCloseEndTheWindowAndFreeTheRecordings_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("Close button") << QStringLiteral("button");
    QTest::newRow("window close") << QStringLiteral("close");
  }

  void escapeAndCloseEndTheWindowAndFreeTheRecordings() {
    QFETCH(QString, how);
    auto window = Open({m_rec1, m_rec2});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    if (how == QLatin1String("escape")) QTest::keyClick(window.get(), Qt::Key_Escape);
    if (how == QLatin1String("button"))
      QTest::mouseClick(Control<QPushButton>(*window, kCloseButton), Qt::LeftButton);
    if (how == QLatin1String("close")) window->close();
    QVERIFY(!window->isVisible());
    QCOMPARE(window->result(), int(QDialog::Rejected));
    QVERIFY(window->Recordings().empty());
  }

  void aboutBoxFromF1AndTheContextMenu() {
    ScriptedDialogs dialogs;
    std::vector<std::string> files = Paths({m_rec1, m_rec2});
    MainWindow window(&files, dialogs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::keyClick(&window, Qt::Key_F1);
    QCOMPARE(dialogs.modalTitles, QStringList{"About KorMerge"});

    QCOMPARE(window.contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(window.actions().size(), 1);
    QAction* about = window.actions().front();
    QCOMPARE(about->text(), QStringLiteral("&About KorMerge..."));
    about->trigger();
    QCOMPARE(dialogs.modalTitles.size(), 2);
  }

 private:
  std::unique_ptr<MainWindow> Open(const QStringList& paths) {
    m_files = Paths(paths);
    return std::make_unique<MainWindow>(&m_files, m_dialogs);
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_rec1, m_rec2, m_rec3;
  ScriptedDialogs m_dialogs;
  std::vector<std::string> m_files;
};

KORMERGE_GUI_TEST(MainWindowTest)

#include "main_window_test.moc"
