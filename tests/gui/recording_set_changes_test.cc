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

// Files dropped on the recording list as a file manager drops them, and the list once a merge
// has started. What the window does with the files it is given: tests/window_model.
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
    m_window = WindowOn(Paths({m_rec3, m_rec2}), *m_dialogs);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  }

  // Local files are taken, other addresses are not; a file that is no recording is refused with
  // the reader's reason, and a dropped folder opens the folder page.
  void droppedFilesAndFolders() {
    WriteText(m_dir->filePath("notes.tsd"), "not a recording");
    const QByteArray uris = QUrl::fromLocalFile(m_rec1).toEncoded() + "\r\n" +
                            QUrl::fromLocalFile(m_dir->filePath("notes.tsd")).toEncoded() +
                            "\r\nhttps://example.invalid/rec9.tsd\r\n";
    QVERIFY(Drop(*Recordings(), uris));
    QCOMPARE(ItemTexts(*Recordings()), (QStringList{m_rec1, m_rec2, m_rec3}));
    QCOMPARE(m_dialogs->told.size(), 1);
    QVERIFY2(m_dialogs->told.front().contains(m_dir->filePath("notes.tsd")),
             qPrintable(m_dialogs->told.front()));
    // Nothing that names a local file is taken.
    QVERIFY(!Drop(*Recordings(), "https://example.invalid/rec9.tsd\r\n"));

    QVERIFY(Drop(*Recordings(), QUrl::fromLocalFile(m_dir->path()).toEncoded()));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("KorMerge - Merge a folder"));
    QVERIFY(Control<QWidget>(*m_window, kFolderGroups)->isVisible());
  }

  // Once a merge starts, the set is what it merges.
  void theSetIsFixedFromTheMergeOn() {
    Control<QLineEdit>(*m_window, kOutputFile)->setText(m_dir->filePath("merged.tsd"));
    QTest::mouseClick(Button(kMergeButton), Qt::LeftButton);
    QVERIFY(MergeEnds(*m_window));
    QVERIFY(!Button(kAddButton)->isEnabled());
    QVERIFY(!Button(kRemoveButton)->isEnabled());
    QVERIFY(!Button(kMergeFolderButton)->isEnabled());
    QVERIFY(!Drop(*Recordings(), QUrl::fromLocalFile(m_rec1).toEncoded()));
    QCOMPARE(Recordings()->count(), 2);
  }

 private:
  QListWidget* Recordings() const { return Control<QListWidget>(*m_window, kRecordingList); }
  QPushButton* Button(const char* id) const { return Control<QPushButton>(*m_window, id); }

  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_rec1, m_rec2, m_rec3;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
  std::unique_ptr<MainWindow> m_window;
};

KORMERGE_GUI_TEST(RecordingSetChangesTest)

#include "recording_set_changes_test.moc"
