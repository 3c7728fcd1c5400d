/*
 * Tests that recording and output names holding a byte that is not UTF-8 pass through the window
 * as bytes. Each test writes two such recordings into a fresh folder and opens a window on them.
 * The tests check the proposed output name, the status for an existing file, the file a merge
 * creates, names that come back from a dialog, and names taken from a dropped URI list. Files are
 * checked with lstat and written with std::ofstream, so no text conversion sits between the test
 * and the file system.
 */
#include <sys/stat.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/merge_wait.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/main_window.h"
#include "mainwindow/widgets/path_bytes.h"

namespace {

bool ExistsAsBytes(const std::string& path) {
  // lstat takes the path bytes as they are and, unlike stat, also counts a link that points
  // nowhere.
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// Through the bytes: Qt's own file classes would write another name.
void WriteBytesNamed(const std::string& path) {
  std::ofstream(path) << "x";
}

}  // namespace

// File names that are not UTF-8 (here Latin-1 "é", the byte 0xE9) reach the merge byte for byte.
class FileNameBytesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Every path below is built from these bytes by concatenation, so the 0xE9 byte survives.
    m_folder = QFile::encodeName(m_dir->path()).toStdString();
    for (const auto& [name, hour] :
         {std::pair{"caf\xe9-1.tsd", 9}, std::pair{"caf\xe9-2.tsd", 10}}) {
      const std::string path = m_folder + "/" + name;
      RecordingBuilder builder;
      builder.StartTime(MakeTimeStamp(2012, 6, 20, hour, 0, 0))
          .Channel({.name = "EEG", .index = 0x8000});
      builder.Start(1000, MakeTimeStamp(2012, 6, 20, hour, 0, 0)).Data(0, 16);
      builder.Summary({.tick = 2000, .stopTime = MakeTimeStamp(2012, 6, 20, hour, 30, 0)});
      builder.WriteFile(path);
      m_files.push_back(path);
    }
    // The window gets the byte paths directly, with no round trip through QString.
    m_window = WindowOn(m_files, m_dialogs);
  }

  // QTemporaryDir removes by text, which misses these names.
  void cleanup() {
    // The window goes first, so it lets go of the files before the folder is removed. m_files is
    // cleared because init appends to it: without this, the second test would open four paths.
    m_window.reset();
    std::filesystem::remove_all(m_folder);
    m_files.clear();
  }

  void proposedNameKeepsTheBytesAndIsCheckedAsSuch() {
    // The proposal is the first recording's name with _merged before the extension, in the same
    // folder.
    const std::string proposed = m_folder + "/caf\xe9-1_merged.tsd";
    QCOMPARE(Output()->text(), QFile::decodeName(QByteArray::fromStdString(proposed)));
    QCOMPARE(Status(), QString());
    // What the text would become through UTF-8 is another name, and does not count.
    WriteBytesNamed(QFile::encodeName(Output()->text()).toStdString());
    Redraw();
    QCOMPARE(Status(), QString());
    WriteBytesNamed(proposed);
    Redraw();
    QCOMPARE(Status(), QStringLiteral("Output file already exists: choose another name."));
  }

  void mergeCreatesTheProposedBytes() {
    const std::string proposed = m_folder + "/caf\xe9-1_merged.tsd";
    Control<QPushButton>(*m_window, kMergeButton)->click();
    QVERIFY(MergeEnds(*m_window));
    // If the file is missing, the log is printed to show why the merge did not write it.
    QVERIFY2(ExistsAsBytes(proposed),
             qPrintable(Control<QPlainTextEdit>(*m_window, kLog)->toPlainText()));
    QCOMPARE(Control<QPushButton>(*m_window, kCloseButton)->text(), QStringLiteral("&Finish"));
  }

  // A dialog hands names over as text, with U+FFFD for the byte; the folder tells which it was.
  void namesFromADialogFindTheirBytes() {
    const std::string folder = m_folder + "/d\xe9j\xe0";
    QVERIFY(::mkdir(folder.c_str(), 0755) == 0);
    const QString shown = QFile::decodeName(QByteArray::fromStdString(folder + "/new.tsd"));
    // Without a replacement character the text would still hold the bytes, and the lookups below
    // would prove nothing.
    QVERIFY(shown.contains(QChar::ReplacementCharacter));
    platform::FileSystem& files = platform::DefaultFileSystem();
    // new.tsd does not exist yet, so only its folder can supply the lost bytes. An existing file
    // and a plain path must come back unchanged.
    QCOMPARE(PathBytes(shown, files), folder + "/new.tsd");
    QCOMPARE(PathBytes(QFile::decodeName(QByteArray::fromStdString(m_files[1])), files),
             m_files[1]);
    QCOMPARE(PathBytes(m_dir->filePath("plain.tsd"), files), m_folder + "/plain.tsd");

    // The scripted dialog hands back the lossy text, as a real dialog would.
    m_dialogs.outputChoices = {shown};
    Control<QPushButton>(*m_window, kBrowseButton)->click();
    QCOMPARE(Status(), QString());
    Control<QPushButton>(*m_window, kMergeButton)->click();
    QVERIFY(MergeEnds(*m_window));
    QVERIFY(ExistsAsBytes(folder + "/new.tsd"));
  }

  void droppedNamesAreDecodedToBytes() {
    const QByteArray list =
        "# a comment\r\nfile:///tmp/caf%E9.tsd\r\nfile://localhost/tmp/a%20b.tsd\r\n"
        "https://example.invalid/x.tsd\r\nfile://otherhost/tmp/c.tsd\r\n";
    // Traced through: the comment line is skipped, %E9 becomes the byte 0xE9 and %20 a space, and
    // localhost counts as local. The https entry and the one on otherhost are dropped, which
    // leaves two names.
    QCOMPARE(LocalFilesOfUriList(list), (QList<QByteArray>{"/tmp/caf\xe9.tsd", "/tmp/a b.tsd"}));
  }

 private:
  // An event, after which the window draws what the files are now.
  void Redraw() {
    QListWidget* list = Control<QListWidget>(*m_window, kRecordingList);
    // Setting a current row and then clearing the selection gives the window selection events
    // without leaving a row selected.
    list->setCurrentRow(0);
    list->clearSelection();
  }
  QLineEdit* Output() const { return Control<QLineEdit>(*m_window, kOutputFile); }
  QString Status() const { return Control<QLabel>(*m_window, kStatus)->text(); }

  // This is a pointer so that init can make a fresh directory for each test.
  std::unique_ptr<QTemporaryDir> m_dir;
  std::string m_folder;
  std::vector<std::string> m_files;
  ScriptedDialogs m_dialogs;
  std::unique_ptr<MainWindow> m_window;
};

KORMERGE_GUI_TEST(FileNameBytesTest)

#include "file_name_bytes_test.moc"
