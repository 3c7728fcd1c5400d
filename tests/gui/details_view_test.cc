/*
 * Checks the text the window shows for the recording selected in its list. Three recordings are
 * written once, and one window is opened on them for every test function. Each data row clicks one
 * list row and compares the whole details text with the expected one, with the file size filled in
 * from disk. Each data row also compares the channel list's names and check marks before and after
 * the click, so a selection is seen to change only the details. The window lives across all the
 * functions, so the prompt test runs on the same window after the selection rows.
 */
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/merge_wait.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/main_window.h"

// The details of the recording the user selects, in the window's own text format.
class DetailsViewTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once, before all test functions, so every test shares the same files and window.
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    using Fields = RecordingBuilder::ChannelFields;
    // Chosen newest first; listed oldest first.
    m_paths << WriteRecording(m_dir, QStringLiteral("night.tsd"), 11, 0, {}, "Subject 7");
    m_paths << WriteRecording(
        m_dir, QStringLiteral("later.tsd"), 10, 0,
        {Fields{.name = "EEG", .unit = "uV", .sampleInterval = 4},
         Fields{.name = "EMG", .unit = "mV", .sampleInterval = 3, .index = 0x8001},
         Fields{.name = "POS", .unit = "deg", .sampleInterval = 1000, .index = 0x8002}});
    // In these channels a rate is 1000 / sampleInterval (4 gives 250Hz, 3 gives 333.333Hz, 1000
    // gives 1Hz), and RESP's interval of 0 shows as infHz and NOT MERGED. POS in later.tsd has no
    // match here, so later.tsd marks it NOT MERGED.
    m_paths << WriteRecording(
        m_dir, QStringLiteral("first.tsd"), 9, 0,
        {Fields{.name = "EEG", .unit = "uV", .sampleInterval = 4},
         Fields{.name = "RESP", .unit = "", .sampleInterval = 0, .index = 0x8001},
         Fields{.name = "EMG", .unit = "mV", .sampleInterval = 3, .index = 0x8002}});
    // The list shows the files oldest first, so row 0 is first.tsd, row 1 is later.tsd and row 2
    // is night.tsd, as the data rows expect.
    m_window = WindowOn(Paths(m_paths), m_dialogs);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  }

  void showsTheSelectedRecording_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");  // %1: the file size

    QTest::newRow("earliest: infinite rate, not merged") << 0 << "first.tsd"
                                                         << "File size:\t%1 bytes\n"
                                                            "Subject ID:\tSUBJ-001\n"
                                                            "Started at:\t2012-06-20 09:00:00\n"
                                                            "Stopped at:\t2012-06-20 09:01:00\n"
                                                            "#events:\t3\n"
                                                            "#epochs:\t2\n"
                                                            "\n"
                                                            "00\tEEG\tuV\t@   250Hz\t\n"
                                                            "01\tRESP\t\t@   infHz\t (NOT MERGED)\n"
                                                            "02\tEMG\tmV\t@333.333Hz\t\n";
    QTest::newRow("later: a channel the earliest lacks is not merged")
        << 1 << "later.tsd"
        << "File size:\t%1 bytes\n"
           "Subject ID:\tSUBJ-001\n"
           "Started at:\t2012-06-20 10:00:00\n"
           "Stopped at:\t2012-06-20 10:01:00\n"
           "#events:\t3\n"
           "#epochs:\t2\n"
           "\n"
           "00\tEEG\tuV\t@   250Hz\t\n"
           "01\tEMG\tmV\t@333.333Hz\t\n"
           "02\tPOS\tdeg\t@     1Hz\t (NOT MERGED)\n";
    // The blank line that would come before the channel lines stays, which makes seven lines for a
    // file with no channels.
    QTest::newRow("no channels: seven lines") << 2 << "night.tsd"
                                              << "File size:\t%1 bytes\n"
                                                 "Subject ID:\tSubject 7\n"
                                                 "Started at:\t2012-06-20 11:00:00\n"
                                                 "Stopped at:\t2012-06-20 11:01:00\n"
                                                 "#events:\t3\n"
                                                 "#epochs:\t2\n"
                                                 "\n";
  }

  void showsTheSelectedRecording() {
    QFETCH(int, row);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    // The channel list is taken before the click, so the check after it compares against whatever
    // state earlier rows left.
    const QStringList channelsBefore = Channels();

    Click(row);
    // The size is read from disk rather than fixed, so the expected text follows whatever the
    // builder writes.
    const qint64 size = QFileInfo(m_dir.filePath(file)).size();
    QCOMPARE(Details(), expected.arg(size));
    // A selection changes nothing else.
    QCOMPARE(Channels(), channelsBefore);
    QVERIFY(ChannelList()->isEnabled());
  }

  void noSelectionShowsThePrompt() {
    // Row 1 is selected first, so the Ctrl+click below has a selection to take away.
    Click(1);
    QListWidget* list = RecordingList();
    // A Ctrl+click on the selected row clears the selection, and the details fall back to the
    // prompt.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(1)).center());
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(Details(),
             QStringLiteral("Select a file from the list above to display recording information"));
  }

 private:
  QListWidget* RecordingList() const { return Control<QListWidget>(*m_window, kRecordingList); }
  QListWidget* ChannelList() const { return Control<QListWidget>(*m_window, kChannelList); }
  QString Details() const { return Control<QLabel>(*m_window, kInfoText)->text(); }

  void Click(int row) {
    QListWidget* list = RecordingList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
    // The current row confirms that the click landed on the intended row before the details are
    // read.
    QCOMPARE(list->currentRow(), row);
  }

  QStringList Channels() const {
    QStringList channels;
    const QListWidget* list = ChannelList();
    for (int row = 0; row < list->count(); ++row) {
      const QListWidgetItem* item = list->item(row);
      // The check mark is part of each entry, so a selection that ticked a channel would fail the
      // comparison as surely as one that renamed it.
      channels << item->text() + (item->checkState() == Qt::Checked ? " [x]" : " [ ]");
    }
    return channels;
  }

  // The members are declared in this order so the window is destroyed first, before the dialogs it
  // was built with and the directory that holds its files.
  QTemporaryDir m_dir;
  QStringList m_paths;
  ScriptedDialogs m_dialogs;
  std::unique_ptr<MainWindow> m_window;
};

KORMERGE_GUI_TEST(DetailsViewTest)

#include "details_view_test.moc"
