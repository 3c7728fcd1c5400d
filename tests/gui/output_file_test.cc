#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/main_window.h"
#include "support/unprivileged_user.h"

namespace {

const QString kExists = QStringLiteral("Output file already exists: choose another name.");

}  // namespace

// The output file name: proposed, typed or browsed, and what the status line says about it.
class OutputFileTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_files = {
        QFile::encodeName(WriteRecording(*m_dir, "a.rec.tsd", 9, 0, TwoChannels())).toStdString(),
        QFile::encodeName(WriteRecording(*m_dir, "b.rec.tsd", 10, 0, TwoChannels())).toStdString()};
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = std::make_unique<MainWindow>(&m_files, *m_dialogs);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  }

  void proposesTheEarliestNameWithMergedBeforeItsExtension() {
    QCOMPARE(Output()->text(), m_dir->filePath("a.rec_merged.tsd"));
    QCOMPARE(Status(), QString());
    QVERIFY(Merge()->isEnabled());
  }

  // Each name, typed: what the status says (%1: the test's folder), and whether Merge can be
  // pressed. Only a name the merge could create lets it.
  void statusSaysWhatIsTrue_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("mergeEnabled");

    QTest::newRow("a free name") << "%1/out.tsd"
                                 << "" << true;
    QTest::newRow("empty") << ""
                           << "Output file name is empty: type or choose a name for the merged "
                              "recording."
                           << false;
    QTest::newRow("an existing file") << "%1/old.tsd" << kExists << false;
    QTest::newRow("an existing folder")
        << "%1/folder"
        << "Output file is a folder; give the name of a file to create." << false;
    QTest::newRow("a link to nothing") << "%1/dangling" << kExists << false;
    QTest::newRow("a folder name") << "%1/folder/"
                                   << "Output file name ends with \"/\"; give the name of a file "
                                      "to create."
                                   << false;
    QTest::newRow("one of the recordings")
        << "%1/b.rec.tsd"
        << "Output file is one of the recordings to merge: choose another name." << false;
    QTest::newRow("only white space")
        << "   "
        << "Output file name is only white space: type or choose a name for the merged "
           "recording."
        << false;
    QTest::newRow("a recording by another name")
        << "%1/link-to-a.tsd"
        << "Output file is one of the recordings to merge: choose another name." << false;
    QTest::newRow("a missing folder") << "%1/missing/out.tsd"
                                      << "Output folder does not exist: %1/missing" << false;
    QTest::newRow("a file as folder") << "%1/old.tsd/out.tsd"
                                      << "Output folder is not a folder: %1/old.tsd" << false;
    // A relative name is taken beside the earliest recording, wherever the program started.
    QTest::newRow("a relative name")
        << "out.tsd"
        << "The merged recording goes beside the earliest recording: %1/out.tsd" << true;
    QTest::newRow("a relative name taken beside the recordings") << "old.tsd" << kExists << false;
    QTest::newRow("a relative folder name")
        << "folder/"
        << "Output file name ends with \"/\"; give the name of a file to create." << false;
    QTest::newRow("a name too long for the system")
        << "%1/" + QString(300, 'x')
        << "Output file name is too long for the file system (File name too long)" << false;
  }

  void statusSaysWhatIsTrue() {
    QFETCH(QString, name);
    QFETCH(QString, status);
    QFETCH(bool, mergeEnabled);
    WriteText(m_dir->filePath("old.tsd"), "x");
    QVERIFY(QDir(m_dir->path()).mkdir("folder"));
    QVERIFY(QFile::link(m_dir->filePath("nowhere"), m_dir->filePath("dangling")));
    QVERIFY(QFile::link(m_dir->filePath("a.rec.tsd"), m_dir->filePath("link-to-a.tsd")));

    Type(name.arg(m_dir->path()));
    QCOMPARE(Status(), status.arg(m_dir->path()));
    QCOMPARE(Merge()->isEnabled(), mergeEnabled);
  }

  void aFolderThatCannotBeWrittenIsNamed() {
    QVERIFY(QDir(m_dir->path()).mkdir("locked"));
    QVERIFY(QFile::setPermissions(m_dir->filePath("locked"),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadOther | QFileDevice::ExeOther));
    const test_support::ScopedUnprivilegedUser user(m_dir->path().toStdString());
    QVERIFY(user.Ok());
    Type(m_dir->filePath("locked/out.tsd"));
    QCOMPARE(Status(), "Output folder cannot be written: " + m_dir->filePath("locked") +
                           " (Permission denied)");
    QVERIFY(!Merge()->isEnabled());
  }

  // The status follows the name as it is typed, and takes a warning back.
  void statusFollowsTheTyping() {
    WriteText(m_dir->filePath("old"), "x");
    QLineEdit* edit = Output();
    edit->clear();
    edit->insert(m_dir->filePath("ol"));
    QCOMPARE(Status(), QString());
    QTest::keyClicks(edit, "d");
    QCOMPARE(Status(), kExists);
    QVERIFY(!Merge()->isEnabled());
    QTest::keyClicks(edit, "er.tsd");
    QCOMPARE(Status(), QString());
    QVERIFY(Merge()->isEnabled());
  }

  // An earlier try left its output under the proposed name: the next free name is proposed.
  void aTakenProposalGivesWayToAFreeName() {
    WriteText(m_dir->filePath("a.rec_merged.tsd"), "old");
    WriteText(m_dir->filePath("a.rec_merged-2.tsd"), "old");
    MainWindow window(&m_files, *m_dialogs);
    QCOMPARE(Control<QLineEdit>(window, kOutputFile)->text(),
             m_dir->filePath("a.rec_merged-3.tsd"));
    QCOMPARE(Control<QLabel>(window, kStatus)->text(), QString());
    QVERIFY(Control<QPushButton>(window, kMergeButton)->isEnabled());
  }

  void browsingStartsAtTheTextAndTakesTheChoice() {
    const QString before = Output()->text();
    const QString existing = m_dir->filePath("b.rec.tsd");
    m_dialogs->outputChoices = {std::nullopt, m_dir->filePath("elsewhere.tsd"), existing};

    QTest::mouseClick(Browse(), Qt::LeftButton);  // cancelled
    QCOMPARE(Output()->text(), before);
    QCOMPARE(Status(), QString());

    QTest::mouseClick(Browse(), Qt::LeftButton);
    QCOMPARE(Output()->text(), m_dir->filePath("elsewhere.tsd"));
    QCOMPARE(Status(), QString());
    QTest::mouseClick(Browse(), Qt::LeftButton);
    QCOMPARE(m_dialogs->outputDialogStarts,
             (QStringList{before, before, m_dir->filePath("elsewhere.tsd")}));
    QCOMPARE(Output()->text(), existing);
    QCOMPARE(Status(),
             QStringLiteral("Output file is one of the recordings to merge: choose another name."));
  }

 private:
  QLineEdit* Output() const { return Control<QLineEdit>(*m_window, kOutputFile); }
  QPushButton* Browse() const { return Control<QPushButton>(*m_window, kBrowseButton); }
  QPushButton* Merge() const { return Control<QPushButton>(*m_window, kMergeButton); }
  QString Status() const { return Control<QLabel>(*m_window, kStatus)->text(); }
  void Type(const QString& name) {
    Output()->selectAll();
    Output()->insert(name);
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::vector<std::string> m_files;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
  std::unique_ptr<MainWindow> m_window;
};

KORMERGE_GUI_TEST(OutputFileTest)

#include "output_file_test.moc"
