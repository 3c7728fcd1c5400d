#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/merge_wait.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/main_window.h"

namespace {

using Fields = RecordingBuilder::ChannelFields;

// Drops `uriList` (a text/uri-list) on `list` as a file manager would; whether it was taken.
bool Drop(QListWidget& list, const QByteArray& uriList) {
  QMimeData data;
  data.setData("text/uri-list", uriList);
  const QPoint at = list.viewport()->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &drop);
  return drop.isAccepted();
}

}  // namespace

// Recordings added with Add..., removed with Remove, or dropped on the list: the set is then
// loaded, ordered and derived again as at start-up.
class RecordingSetChangesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_rec1 = WriteRecording(*m_dir, "rec1.tsd", 9, 0, {Fields{.name = "EEG", .index = 0x8000}});
    m_rec2 = WriteRecording(*m_dir, "rec2.tsd", 10, 0, TwoChannels());
    m_rec3 = WriteRecording(*m_dir, "rec3.tsd", 11, 0, TwoChannels());
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_files = {QFile::encodeName(m_rec3).toStdString(), QFile::encodeName(m_rec2).toStdString()};
    m_window = std::make_unique<MainWindow>(&m_files, *m_dialogs);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  }

  void addedRecordingsAreLoadedAndOrderedAgain() {
    QCOMPARE(MergedChannels(*Channels()), (QStringList{"EEG", "EMG"}));
    // rec3 once more counts once; a file that does not load is listed with its reason.
    m_dialogs->fileChoices = {Chosen({m_rec3, m_rec1, m_dir->filePath("missing.tsd")})};
    QTest::mouseClick(Button(kAddButton), Qt::LeftButton);

    QCOMPARE(m_dialogs->filesDialogTitles, QStringList{"KorMerge - Select file(s) to add"});
    const QString missing = m_dir->filePath("missing.tsd");
    QCOMPARE(ItemTexts(*Recordings()),
             (QStringList{m_rec1, m_rec2, m_rec3,
                          "NOT LOADED: " + missing + " (" + missing + " was not found.)"}));
    QCOMPARE(m_window->Files().size(), size_t{3});
    QCOMPARE(m_window->Recordings().size(), size_t{3});
    // The earliest is now rec1: it decides the channels and the proposed name.
    QCOMPARE(MergedChannels(*Channels()), QStringList{"EEG"});
    QCOMPARE(Output()->text(), m_dir->filePath("rec1_merged.tsd"));
    QCOMPARE(Details(), "The following file(s) failed to load:\n\r" +
                            m_dir->filePath("missing.tsd") + " was not found.\n\r");
    // It blocks the merge until it is removed.
    QVERIFY(!Button(kMergeButton)->isEnabled());
    Recordings()->setCurrentRow(3);
    QTest::mouseClick(Button(kRemoveButton), Qt::LeftButton);
    QCOMPARE(ItemTexts(*Recordings()), (QStringList{m_rec1, m_rec2, m_rec3}));
    QVERIFY(Button(kMergeButton)->isEnabled());

    // A cancelled dialog changes nothing.
    QTest::mouseClick(Button(kAddButton), Qt::LeftButton);
    QCOMPARE(ItemTexts(*Recordings()), (QStringList{m_rec1, m_rec2, m_rec3}));
  }

  void aNameTheUserTypedIsKept() {
    Output()->setText(m_dir->filePath("mine.tsd"));
    m_dialogs->fileChoices = {Chosen({m_rec1})};
    QTest::mouseClick(Button(kAddButton), Qt::LeftButton);
    QCOMPARE(Recordings()->count(), 3);
    QCOMPARE(Output()->text(), m_dir->filePath("mine.tsd"));
  }

  void removeTakesTheSelectedRecording() {
    QVERIFY(!Button(kRemoveButton)->isEnabled());
    Recordings()->setCurrentRow(0);
    QVERIFY(Button(kRemoveButton)->isEnabled());
    QTest::mouseClick(Button(kRemoveButton), Qt::LeftButton);

    QCOMPARE(ItemTexts(*Recordings()), QStringList{m_rec3});
    QCOMPARE(m_window->Files(), std::vector<std::string>{QFile::encodeName(m_rec3).toStdString()});
    QCOMPARE(Output()->text(), m_dir->filePath("rec3_merged.tsd"));
    // The row that took the removed one's place is selected, for the next Remove.
    QCOMPARE(Recordings()->currentRow(), 0);
    QVERIFY(Button(kRemoveButton)->isEnabled());
    QVERIFY(!Button(kMergeButton)->isEnabled());
    QVERIFY(Control<QLabel>(*m_window, kStatus)->text().startsWith("At least two recordings"));

    // With the list empty, the details say what to do first, not to select from it.
    QTest::mouseClick(Button(kRemoveButton), Qt::LeftButton);
    QCOMPARE(Recordings()->count(), 0);
    QCOMPARE(Details(),
             "Add the recordings of one subject (Add...), or drop them on the list above.");
    QVERIFY(!Button(kRemoveButton)->isEnabled());
  }

  void droppedFilesAreAdded() {
    const QByteArray uris =
        QUrl::fromLocalFile(m_rec1).toEncoded() + "\r\n" + "https://example.invalid/rec9.tsd\r\n";
    QVERIFY(Drop(*Recordings(), uris));
    QCOMPARE(ItemTexts(*Recordings()), (QStringList{m_rec1, m_rec2, m_rec3}));
    // Nothing that names a local file is taken.
    QVERIFY(!Drop(*Recordings(), "https://example.invalid/rec9.tsd\r\n"));
  }

  // Once a merge starts, the set is what it merges.
  void theSetIsFixedFromTheMergeOn() {
    Output()->setText(m_dir->filePath("merged.tsd"));
    m_window->OnMerge();
    QVERIFY(MergeEnds(*m_window));
    QVERIFY(!Button(kAddButton)->isEnabled());
    QVERIFY(!Button(kRemoveButton)->isEnabled());
    QVERIFY(!Button(kMergeFolderButton)->isEnabled());
    QVERIFY(!Drop(*Recordings(), QUrl::fromLocalFile(m_rec1).toEncoded()));
    QCOMPARE(Recordings()->count(), 2);
  }

 private:
  QListWidget* Recordings() const { return Control<QListWidget>(*m_window, kRecordingList); }
  QListWidget* Channels() const { return Control<QListWidget>(*m_window, kChannelList); }
  QLineEdit* Output() const { return Control<QLineEdit>(*m_window, kOutputFile); }
  QPushButton* Button(const char* id) const { return Control<QPushButton>(*m_window, id); }
  QString Details() const { return Control<QLabel>(*m_window, kInfoText)->text(); }

  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_rec1, m_rec2, m_rec3;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
  std::vector<std::string> m_files;
  std::unique_ptr<MainWindow> m_window;
};

KORMERGE_GUI_TEST(RecordingSetChangesTest)

#include "recording_set_changes_test.moc"
