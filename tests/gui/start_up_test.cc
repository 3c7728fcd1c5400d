/*
 * Tests how the program starts: reading the command line into a request, asking for recordings
 * through a scripted open dialog until two distinct files are chosen or the dialog is cancelled,
 * and opening the main window directly on given paths. One temporary folder serves every test. It
 * holds two recordings whose names differ in case, a third in a subfolder, and a link to the
 * first. Each test queues dialog answers in a ScriptedDialogs, opens a window, then checks how
 * often and with which titles the dialog was shown and which files the window lists.
 */
#include "app/start_up.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
#include "platform/file_system.h"

namespace {

// The model keeps paths as std::string. QFile::decodeName turns them back with the local file-name
// encoding, so they compare equal to the paths built from QDir.
QStringList ToQStrings(const std::vector<std::string>& paths) {
  QStringList list;
  for (const std::string& path : paths) list << QFile::decodeName(path.c_str());
  return list;
}

}  // namespace

class StartUpTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once, so every test shares these files. link1.tsd is a second name for Rec1.TSD, which
  // lets a test show that the same file chosen under another name is not counted twice.
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("other")));
    WriteRecording(m_dir, QStringLiteral("Rec1.TSD"), 9, 0, TwoChannels());
    WriteRecording(m_dir, QStringLiteral("rec2.tsd"), 10, 0, TwoChannels());
    WriteRecording(m_dir, QStringLiteral("other/rec3.tsd"), 11, 0, TwoChannels());
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("Rec1.TSD")),
                        m_dir.filePath(QStringLiteral("link1.tsd"))));
  }

  // Each showing of the open dialog is "cancel" or the names chosen, separated by "|".
  void choosesUntilTwoDistinctFiles_data() {
    QTest::addColumn<QStringList>("showings");
    QTest::addColumn<int>("expectedShown");
    QTest::addColumn<QStringList>("expectedWindowFiles");  // the window opens in any case

    QTest::newRow("two at once, case kept")
        << QStringList{"rec2.tsd|Rec1.TSD"} << 1 << QStringList{"Rec1.TSD", "rec2.tsd"};
    QTest::newRow("one, then one from another folder")
        << QStringList{"Rec1.TSD", "other/rec3.tsd"} << 2
        << QStringList{"Rec1.TSD", "other/rec3.tsd"};
    // Choosing rec2.tsd again does not count as a second file, so the dialog comes back a third
    // time, and the cancel then opens the window with the one file.
    QTest::newRow("same file twice, then cancel")
        << QStringList{"rec2.tsd", "rec2.tsd", "cancel"} << 3 << QStringList{"rec2.tsd"};
    QTest::newRow("same file twice in one choice")
        << QStringList{"rec2.tsd|rec2.tsd", "Rec1.TSD"} << 2 << QStringList{"Rec1.TSD", "rec2.tsd"};
    QTest::newRow("same file by another name") << QStringList{"Rec1.TSD", "link1.tsd", "rec2.tsd"}
                                               << 3 << QStringList{"Rec1.TSD", "rec2.tsd"};
    QTest::newRow("cancel at once: an empty window") << QStringList{"cancel"} << 1 << QStringList{};
    QTest::newRow("cancel after one file")
        << QStringList{"Rec1.TSD", "cancel"} << 2 << QStringList{"Rec1.TSD"};
    // missing.tsd is never written. The single showing still ends the choosing, and only the
    // readable recording reaches the window.
    QTest::newRow("a file that is not a recording still opens the window")
        << QStringList{"rec2.tsd|missing.tsd"} << 1 << QStringList{"rec2.tsd"};
  }

  void choosesUntilTwoDistinctFiles() {
    QFETCH(QStringList, showings);
    QFETCH(int, expectedShown);
    QFETCH(QStringList, expectedWindowFiles);

    ScriptedDialogs dialogs;
    // Each showing becomes one queued answer, given back in order. Once the queue is empty,
    // ScriptedDialogs cancels, so a wrong count shows up as a mismatch of filesDialogShown and
    // never as a hang.
    for (const QString& showing : showings) {
      if (showing == QLatin1String("cancel")) {
        dialogs.fileChoices.push_back(Cancelled());
        continue;
      }
      QStringList paths;
      for (const QString& name : showing.split(QLatin1Char('|'))) paths << m_dir.filePath(name);
      dialogs.fileChoices.push_back(Chosen(paths));
    }
    // With no arguments, start-up has to ask for the files through the dialog.
    const auto window = OpenWindow({}, dialogs, platform::DefaultFileSystem());

    QCOMPARE(dialogs.filesDialogShown, expectedShown);
    QStringList expected;
    for (const QString& name : expectedWindowFiles) expected << m_dir.filePath(name);
    QCOMPARE(ToQStrings(window->Model().Recordings().Files()), expected);
  }

  // After one file the dialog says which is chosen and that one more is needed.
  void titlesSayHowManyAreChosen() {
    // Three answers give three titles: the first file, the same file again, then the cancel that
    // ends the script.
    ScriptedDialogs dialogs;
    dialogs.fileChoices = {Chosen({m_dir.filePath(QStringLiteral("Rec1.TSD"))}),
                           Chosen({m_dir.filePath(QStringLiteral("Rec1.TSD"))}), Cancelled()};
    OpenWindow({}, dialogs, platform::DefaultFileSystem());
    QCOMPARE(dialogs.filesDialogTitles,
             (QStringList{"KorMerge - Select file(s) to merge",
                          "KorMerge - Rec1.TSD chosen: select one more file to merge",
                          "KorMerge - Rec1.TSD is chosen already: select another file to merge"}));
  }

  // Files on the command line open the window with them; --help and --version print and end;
  // any other option is a usage error.
  void readsTheArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("files");
    using Action = StartUpRequest::Action;
    // The action is stored as an int so that it fits a QTest data column and compares with
    // QCOMPARE.
    QTest::newRow("none") << QStringList{"kormerge"} << int(Action::kWindow) << QStringList{};
    QTest::newRow("files") << QStringList{"kormerge", "/a.tsd", "b.tsd"} << int(Action::kWindow)
                           << QStringList{"/a.tsd", "b.tsd"};
    // --help wins over a file given before it, and the request then carries no files.
    QTest::newRow("--help") << QStringList{"kormerge", "a.tsd", "--help"} << int(Action::kHelp)
                            << QStringList{};
    QTest::newRow("-h") << QStringList{"kormerge", "-h"} << int(Action::kHelp) << QStringList{};
    QTest::newRow("--version") << QStringList{"kormerge", "--version"} << int(Action::kVersion)
                               << QStringList{};
    QTest::newRow("an unknown option")
        << QStringList{"kormerge", "--merge"} << int(Action::kUsageError) << QStringList{};
    // After "--", names that look like options, "--help" included, are taken as files.
    QTest::newRow("a file named like an option, after --")
        << QStringList{"kormerge", "--", "-x.tsd", "--help"} << int(Action::kWindow)
        << QStringList{"-x.tsd", "--help"};
  }

  void readsTheArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QStringList, files);
    const StartUpRequest request = ReadArguments(arguments);
    QCOMPARE(int(request.action), action);
    QCOMPARE(ToQStrings(request.files), files);
    // The error text is filled exactly when the request is a usage error.
    QCOMPARE(request.error.isEmpty(), action != int(StartUpRequest::Action::kUsageError));
  }

  void filesGivenOpenTheWindowWithoutTheDialog() {
    ScriptedDialogs dialogs;
    // The dialog is never shown, and the window lists the files as Rec1.TSD then rec2.tsd, not in
    // the order they were given.
    const auto window =
        WindowOn(Paths({m_dir.filePath("rec2.tsd"), m_dir.filePath("Rec1.TSD")}), dialogs);
    QCOMPARE(dialogs.filesDialogShown, 0);
    QCOMPARE(ToQStrings(window->Model().Recordings().Files()),
             (QStringList{m_dir.filePath("Rec1.TSD"), m_dir.filePath("rec2.tsd")}));
  }

  // Names relative to the folder the program starts in are read there, once: the window lists
  // them whole and proposes the output beside them (not a folder below them named again).
  void relativeFilesAreReadInTheStartingFolder() {
    // The current folder is saved here and restored right after the window opens, before any
    // comparison can end the test early.
    const QString started = QDir::currentPath();
    // Switching to the parent of m_dir makes "<folder name>/rec2.tsd" a relative path to the same
    // recording.
    QVERIFY(QDir::setCurrent(QFileInfo(m_dir.path()).path()));
    const QString folder = QFileInfo(m_dir.path()).fileName();
    ScriptedDialogs dialogs;
    const auto window = WindowOn(Paths({folder + "/rec2.tsd", folder + "/Rec1.TSD"}), dialogs);
    QVERIFY(QDir::setCurrent(started));
    QCOMPARE(ToQStrings(window->Model().Recordings().Files()),
             (QStringList{m_dir.filePath("Rec1.TSD"), m_dir.filePath("rec2.tsd")}));
    // The proposed output takes the first listed file's name, adds "_merged", keeps its extension
    // and sits in the same folder: Rec1.TSD gives Rec1_merged.TSD.
    QCOMPARE(Control<QLineEdit>(*window, kOutputFile)->text(), m_dir.filePath("Rec1_merged.TSD"));
    QVERIFY(Control<QPushButton>(*window, kMergeButton)->isEnabled());
  }

 private:
  // Removed with all its files when the test object is destroyed.
  QTemporaryDir m_dir;
};

KORMERGE_GUI_TEST(StartUpTest)

#include "start_up_test.moc"
