/*
 * Tests how the main window handles the output file name as the user types it or picks it with
 * Browse. Before each test, `init` writes two recordings to a fresh temporary folder and opens a
 * shown window on them, with dialogs that answer from a script. Each test then changes the output
 * line edit and checks three things: the status label, whether Merge is enabled, and what the
 * scripted dialogs were asked.
 */
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/merge_wait.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/main_window.h"
#include "support/unprivileged_user.h"

// The output file name as a person types or browses it: what reaches the window model, and what
// the window shows of its verdict (the verdicts themselves: tests/window_model).
class OutputFileTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init before every test slot, so each test starts with its own folder, dialogs
  // and window.
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // The default output name comes from the first recording: "a.rec.tsd" gives
    // "a.rec_merged.tsd", as browsingStartsAtTheNameAndTakesTheChoice checks.
    m_window = WindowOn(Paths({WriteRecording(*m_dir, "a.rec.tsd", 9, 0, TwoChannels()),
                               WriteRecording(*m_dir, "b.rec.tsd", 10, 0, TwoChannels())}),
                        *m_dialogs);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  }

  // Typed key by key, the name is judged as it grows; the caret stays where the typing is.
  void theStatusFollowsTheTyping() {
    // Creates "old" so the name becomes an existing file exactly when the typed "d" completes it;
    // "ol" matches no file and leaves the status empty.
    WriteText(m_dir->filePath("old"), "x");
    QLineEdit* edit = Output();
    edit->clear();
    edit->insert(m_dir->filePath("ol"));
    QCOMPARE(Status(), QString());
    QTest::keyClicks(edit, "d");
    QCOMPARE(Status(), QStringLiteral("Output file already exists: choose another name."));
    QVERIFY(!Merge()->isEnabled());
    // "older.tsd" exists nowhere, so the warning clears and Merge is enabled again.
    QTest::keyClicks(edit, "er.tsd");
    QCOMPARE(Status(), QString());
    QVERIFY(Merge()->isEnabled());
    QCOMPARE(edit->cursorPosition(), edit->text().size());
    QCOMPARE(edit->toolTip(), m_dir->filePath("older.tsd"));
  }

  void browsingStartsAtTheNameAndTakesTheChoice() {
    const QString before = Output()->text();
    QCOMPARE(before, m_dir->filePath("a.rec_merged.tsd"));
    // The choices are used in order: the first click is cancelled and keeps the text, and the
    // second click takes "elsewhere.tsd".
    m_dialogs->outputChoices = {std::nullopt, m_dir->filePath("elsewhere.tsd")};
    QTest::mouseClick(Browse(), Qt::LeftButton);  // cancelled
    QCOMPARE(Output()->text(), before);
    QTest::mouseClick(Browse(), Qt::LeftButton);
    QCOMPARE(Output()->text(), m_dir->filePath("elsewhere.tsd"));
    // Both dialogs start at the earlier name, because the cancelled click changed nothing.
    QCOMPARE(m_dialogs->outputDialogStarts, (QStringList{before, before}));
    QCOMPARE(m_dialogs->outputDialogTitles.front(),
             QStringLiteral("KorMerge - Select output file"));
  }

  void aFolderThatCannotBeWrittenIsNamed() {
    QVERIFY(QDir(m_dir->path()).mkdir("locked"));
    // Read and execute without write, so nothing can be created inside "locked".
    QVERIFY(QFile::setPermissions(m_dir->filePath("locked"),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadOther | QFileDevice::ExeOther));
    const test_support::ScopedUnprivilegedUser user(m_dir->path().toStdString());
    QVERIFY(user.Ok());
    Output()->setText(m_dir->filePath("locked/out.tsd"));
    QCOMPARE(Status(), "Output folder cannot be written: " + m_dir->filePath("locked") +
                           " (Permission denied)");
    QVERIFY(!Merge()->isEnabled());
  }

 private:
  QLineEdit* Output() const { return Control<QLineEdit>(*m_window, kOutputFile); }
  QPushButton* Browse() const { return Control<QPushButton>(*m_window, kBrowseButton); }
  QPushButton* Merge() const { return Control<QPushButton>(*m_window, kMergeButton); }
  QString Status() const { return Control<QLabel>(*m_window, kStatus)->text(); }

  // Members are destroyed in reverse order, so the window goes before the dialogs it holds by
  // reference and before the folder.
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
  std::unique_ptr<MainWindow> m_window;
};

KORMERGE_GUI_TEST(OutputFileTest)

#include "output_file_test.moc"
