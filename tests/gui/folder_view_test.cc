#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "app/start_up.h"
#include "batch/group_lock.h"
#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/merge_wait.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/folder/folder_page_widget.h"
#include "mainwindow/folder/group_table.h"
#include "mainwindow/main_window.h"
#include "platform/file_system.h"

namespace {

// A row of the table as a person reads it: subject, recordings, state, and whether it can be
// checked and is.
QString RowText(const GroupTable& table, int row) {
  const auto cell = [&](int column, int role = Qt::DisplayRole) {
    return table.data(table.index(row, column), role);
  };
  const QVariant check = cell(GroupTable::kSubject, Qt::CheckStateRole);
  return QStringLiteral("%1 %2 %3 %4")
      .arg(cell(GroupTable::kSubject).toString(), cell(GroupTable::kRecordings).toString(),
           cell(GroupTable::kState).toString(),
           !check.isValid()               ? QStringLiteral("-")
           : check.toInt() == Qt::Checked ? QStringLiteral("[x]")
                                          : QStringLiteral("[ ]"));
}

QStringList RowTexts(const GroupTable& table) {
  QStringList rows;
  for (int row = 0; row < table.rowCount(); ++row) rows << RowText(table, row);
  return rows;
}

bool WorkEnds(const MainWindow& window) {
  return QTest::qWaitFor([&] { return !window.IsWorkingOnFolder(); }, 120000);
}

// `kormerge-cli merge` of the group's files into `output`.
bool MergedByTheCommandLineTool(const BatchGroup& group, const QString& output) {
  QStringList arguments{"merge", "-q", "-o", output};
  for (const std::string& file : group.Files()) arguments << QFile::decodeName(file.c_str());
  QProcess cli;
  cli.start(KORMERGE_CLI_PATH, arguments);
  return cli.waitForFinished(60000) && cli.exitCode() == 0;
}

}  // namespace

// The folder page: the groups of a folder's recordings in a table, the checked ones merged on a
// worker, Stop, and a group opened on the recordings page. What becomes of the groups is the
// window model's to decide (tests/window_model).
class FolderViewTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkdir("alpha"));
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // ALPHA: one session in three pieces, in a subfolder; BRAVO: two pieces; CHARLIE: one
    // recording; DELTA: two pieces of the same time; and a file that is no recording.
    for (const auto& [name, minute] :
         {std::pair{"alpha/a1.tsd", 0}, {"alpha/a2.tsd", 2}, {"alpha/a3.tsd", 4}})
      WriteRecording(*m_dir, name, 10, minute, TwoChannels(), "ALPHA");
    WriteRecording(*m_dir, "b1.tsd", 11, 0, TwoChannels(), "BRAVO");
    WriteRecording(*m_dir, "b2.tsd", 11, 3, TwoChannels(), "BRAVO");
    WriteRecording(*m_dir, "c1.tsd", 12, 0, TwoChannels(), "CHARLIE");
    WriteRecording(*m_dir, "d1.tsd", 13, 0, TwoChannels(), "DELTA");
    WriteRecording(*m_dir, "d2.tsd", 13, 0, TwoChannels(), "DELTA");
    WriteText(m_dir->filePath("broken.tsd"), "not a recording");
    m_window = std::make_unique<MainWindow>(*m_dialogs, platform::DefaultFileSystem());
  }

  void theTableShowsEveryGroupWithItsCheckBox() {
    m_window->ShowFolder(m_dir->path().toStdString());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("KorMerge - Merge a folder"));
    QVERIFY(WorkEnds(*m_window));
    QCOMPARE(RowTexts(Table()), (QStringList{"ALPHA 3 planned [x]", "BRAVO 2 planned [x]",
                                             "CHARLIE 1 single -", "DELTA 2 refused -"}));
    QCOMPARE(Table().data(Table().index(0, GroupTable::kOutput), Qt::DisplayRole).toString(),
             QStringLiteral("a1_merged.tsd"));
    QVERIFY(Table()
                .data(Table().index(3, GroupTable::kState), Qt::ToolTipRole)
                .toString()
                .startsWith("refused: "));
    const QString log = Control<QPlainTextEdit>(*m_window, kFolderLog)->toPlainText();
    QVERIFY2(log.startsWith("Not loaded: ") && log.contains(m_dir->filePath("broken.tsd")),
             qPrintable(log));
    QVERIFY(Control<QPushButton>(*m_window, kFolderMergeButton)->isEnabled());
  }

  // The table shows the batch's own states and reasons: a group another run holds, an output a
  // failed merge left, one that is not what a merge writes now, a session with a recording cut
  // short (its row names the repair). None can be checked.
  void statesAndReasonsAreTheBatchs() {
    const std::string alpha_output = m_dir->filePath("alpha/a1_merged.tsd").toStdString();
    const platform::LockAttempt held =
        platform::DefaultFileSystem().TryLock(GroupLockPath(alpha_output));
    QVERIFY(held.lock != nullptr);
    WriteText(m_dir->filePath("b1_merged.tsd"), "KOR2 partial\nFATAL ERROR: interrupted\n");
    WriteRecording(*m_dir, "e1.tsd", 14, 0, TwoChannels(), "ECHO");
    QFile cut(WriteRecording(*m_dir, "e2.tsd", 14, 2, TwoChannels(), "ECHO"));
    QVERIFY(cut.resize(cut.size() - 10));
    WriteRecording(*m_dir, "f1.tsd", 15, 0, TwoChannels(), "FOXTROT");
    WriteRecording(*m_dir, "f2.tsd", 15, 2, TwoChannels(), "FOXTROT");
    WriteText(m_dir->filePath("f1_merged.tsd"), "an older merge");

    m_window->ShowFolder(m_dir->path().toStdString());
    QVERIFY(WorkEnds(*m_window));
    QCOMPARE(RowTexts(Table()),
             (QStringList{"ALPHA 3 busy -", "BRAVO 2 failed-earlier -", "CHARLIE 1 single -",
                          "DELTA 2 refused -", "ECHO 2 refused -", "FOXTROT 2 outdated -"}));
    const auto tip = [&](int row) {
      return Table().data(Table().index(row, GroupTable::kState), Qt::ToolTipRole).toString();
    };
    QVERIFY2(tip(0).startsWith("busy: another run is merging it"), qPrintable(tip(0)));
    QVERIFY2(tip(1).contains("ends with the FATAL ERROR line of a failed merge: interrupted"),
             qPrintable(tip(1)));
    QVERIFY2(tip(4).contains("kormerge-cli repair " + m_dir->filePath("e2.tsd")),
             qPrintable(tip(4)));
    QVERIFY2(tip(5).startsWith("outdated: "), qPrintable(tip(5)));
    QCOMPARE(ReadAll(m_dir->filePath("f1_merged.tsd")), QByteArray("an older merge"));
  }

  // Only the checked groups are merged, each exactly as the command-line tool merges its files;
  // the unchecked one is left for later, and a second press merges it.
  void mergeCheckedMergesExactlyTheCheckedGroups() {
    m_window->ShowFolder(m_dir->path().toStdString());
    QVERIFY(WorkEnds(*m_window));
    QVERIFY(
        Table().setData(Table().index(1, GroupTable::kSubject), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(RowText(Table(), 1), QStringLiteral("BRAVO 2 planned [ ]"));
    // One bar over the bytes of every checked group: it only grows, and reaches its end.
    auto* progress = Control<QProgressBar>(*m_window, kFolderProgress);
    QList<int> positions;
    connect(progress, &QProgressBar::valueChanged, this, [&](int value) { positions << value; });
    Control<QPushButton>(*m_window, kFolderMergeButton)->click();
    QVERIFY(m_window->IsWorkingOnFolder());
    QVERIFY(!progress->isHidden());
    QVERIFY(WorkEnds(*m_window));
    QVERIFY(!positions.isEmpty());
    QVERIFY(std::is_sorted(positions.begin(), positions.end()));
    QCOMPARE(positions.back(), progress->maximum());

    QCOMPARE(RowText(Table(), 0), QStringLiteral("ALPHA 3 merged -"));
    QCOMPARE(RowText(Table(), 1), QStringLiteral("BRAVO 2 planned [ ]"));
    const BatchGroup& alpha = m_window->Model().Folder().Group(0);
    const QString cli = m_dir->filePath("cli.tsd");
    QVERIFY(MergedByTheCommandLineTool(alpha, cli));
    QVERIFY(ReadAll(QFile::decodeName(alpha.output.c_str())) == ReadAll(cli));
    const QString log = Control<QPlainTextEdit>(*m_window, kFolderLog)->toPlainText();
    QVERIFY2(log.contains("\na1_merged.tsd: merged"), qPrintable(log));
  }

  // Stop asks, as closing does; Yes ends the running merge, its output removed, and starts no
  // other group. A newer release in BRAVO's first piece holds its merge at the question, so that
  // the stop surely comes while it runs.
  void stopEndsTheRunningMergeAndStartsNoOther_data() {
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("Stop") << false;
    QTest::newRow("closing the window") << true;
  }

  void stopEndsTheRunningMergeAndStartsNoOther() {
    QFETCH(bool, byClosing);
    QVERIFY(QFile::remove(m_dir->filePath("b1.tsd")));
    WriteRecording(*m_dir, "b1.tsd", 11, 0, TwoChannels(), "BRAVO", 0x00020000);
    WriteRecording(*m_dir, "e1.tsd", 14, 0, TwoChannels(), "ECHO");
    WriteRecording(*m_dir, "e2.tsd", 14, 2, TwoChannels(), "ECHO");
    m_window->ShowFolder(m_dir->path().toStdString());
    m_window->show();
    QVERIFY(WorkEnds(*m_window));
    // Yes to the stop (asked while the newer release is), then Ignore to the newer release.
    m_dialogs->answers = {kYes, kIgnore};
    bool stopped = false;
    m_dialogs->whileAsking = [&] {
      if (std::exchange(stopped, true)) return;
      if (byClosing) {
        m_window->close();
      } else {
        Control<QPushButton>(*m_window, kFolderStopButton)->click();
      }
    };
    Control<QPushButton>(*m_window, kFolderMergeButton)->click();
    QVERIFY(WorkEnds(*m_window));
    QTest::qWait(0);

    QCOMPARE(m_dialogs->questions.size(), 2);
    QCOMPARE(RowTexts(Table()),
             (QStringList{"ALPHA 3 merged -", "BRAVO 2 failed [x]", "CHARLIE 1 single -",
                          "DELTA 2 refused -", "ECHO 2 not-started [x]"}));
    const FolderPage& folder = m_window->Model().Folder();
    QVERIFY(ReadAll(QFile::decodeName(folder.Group(0).output.c_str())).size() > 0);
    QVERIFY(!QFile::exists(QFile::decodeName(folder.Group(1).output.c_str())));
    QVERIFY(!QFile::exists(QFile::decodeName(folder.Group(4).output.c_str())));
    QCOMPARE(m_window->isVisible(), !byClosing);
  }

  // The status says its whole text in a narrow window: what a run ended with and that nothing is
  // checked take more than one line.
  void theStatusIsWholeInANarrowWindow() {
    m_window->ShowFolder(m_dir->path().toStdString());
    m_window->resize(480, m_window->height());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(WorkEnds(*m_window));
    for (const int row : {0, 1})
      QVERIFY(Table().setData(Table().index(row, GroupTable::kSubject), Qt::Unchecked,
                              Qt::CheckStateRole));
    QTest::qWait(0);
    const auto* status = Control<QLabel>(*m_window, kFolderStatus);
    QVERIFY2(status->text().contains("No group is checked"), qPrintable(status->text()));
    const QRect needed = status->fontMetrics().boundingRect(
        QRect(0, 0, status->contentsRect().width(), 10000), Qt::TextWordWrap, status->text());
    QVERIFY2(needed.height() > status->fontMetrics().height(), "the text fits one line anyway");
    QVERIFY(needed.height() <= status->contentsRect().height());
  }

  // Enter on a group shows its recordings on the recordings page; back on the folder after a
  // merge there, the group shows as merged.
  void openingAGroupShowsItOnTheRecordingsPage() {
    m_window->ShowFolder(m_dir->path().toStdString());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(WorkEnds(*m_window));
    auto* groups = Control<QTableView>(*m_window, kFolderGroups);
    groups->setFocus();
    groups->setCurrentIndex(Table().index(1, GroupTable::kOutput));
    QTest::keyClick(groups, Qt::Key_Return);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("KorMerge"));
    QCOMPARE(m_window->Model().Recordings().Files(),
             Paths({m_dir->filePath("b1.tsd"), m_dir->filePath("b2.tsd")}));
    // Enter opened the group and pressed no button.
    QCOMPARE(RowText(Table(), 0), QStringLiteral("ALPHA 3 planned [x]"));

    Control<QPushButton>(*m_window, kMergeButton)->click();
    QVERIFY(MergeEnds(*m_window));
    Control<QPushButton>(*m_window, kBackToFolderButton)->click();
    QVERIFY(WorkEnds(*m_window));
    QCOMPARE(RowText(Table(), 1), QStringLiteral("BRAVO 2 already-merged -"));
  }

  // The two ways in: `kormerge --folder DIR`, and the recordings page's "Merge a folder..."
  // button, which opens where the listed recordings are.
  void bothWaysInShowTheFolder() {
    const StartUpRequest request = ReadArguments({"kormerge", "--folder", m_dir->path()});
    QCOMPARE(request.action, StartUpRequest::Action::kFolder);
    auto started = OpenWindow(request, *m_dialogs, platform::DefaultFileSystem());
    QVERIFY(WorkEnds(*started));
    QCOMPARE(started->FolderWidget().Table().rowCount(), 4);

    m_window->Open(Paths({m_dir->filePath("b1.tsd"), m_dir->filePath("b2.tsd")}));
    m_dialogs->folderChoices = {m_dir->filePath("alpha")};
    Control<QPushButton>(*m_window, kMergeFolderButton)->click();
    QCOMPARE(m_dialogs->folderDialogStarts, QStringList{m_dir->path()});
    QVERIFY(WorkEnds(*m_window));
    QCOMPARE(Table().rowCount(), 1);
  }

 private:
  GroupTable& Table() const { return m_window->FolderWidget().Table(); }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
  std::unique_ptr<MainWindow> m_window;
};

KORMERGE_GUI_TEST(FolderViewTest)
#include "folder_view_test.moc"
