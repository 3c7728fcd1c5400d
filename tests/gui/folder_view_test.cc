#include "mainwindow/folder_view.h"

#include <QDir>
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
#include "gui/scripted_dialogs.h"
#include "mainwindow/batch_table.h"
#include "mainwindow/main_window.h"
#include "platform/file_system.h"

namespace {

// A row of the table as a person reads it: subject, recordings, state, and whether it can be
// checked and is.
QString RowText(const BatchTable& table, int row) {
  const auto cell = [&](int column, int role = Qt::DisplayRole) {
    return table.data(table.index(row, column), role);
  };
  const QVariant check = cell(BatchTable::kSubject, Qt::CheckStateRole);
  return QStringLiteral("%1 %2 %3 %4")
      .arg(cell(BatchTable::kSubject).toString(), cell(BatchTable::kRecordings).toString(),
           cell(BatchTable::kState).toString(),
           !check.isValid()               ? QStringLiteral("-")
           : check.toInt() == Qt::Checked ? QStringLiteral("[x]")
                                          : QStringLiteral("[ ]"));
}

QStringList RowTexts(const BatchTable& table) {
  QStringList rows;
  for (int row = 0; row < table.rowCount(); ++row) rows << RowText(table, row);
  return rows;
}

int RowOf(const BatchTable& table, const QString& subject) {
  for (int row = 0; row < table.rowCount(); ++row) {
    if (table.Group(row).subject_id == subject.toStdString()) return row;
  }
  return -1;
}

// The group's output, in full.
QString OutputOf(const BatchTable& table, int row) {
  return QFile::decodeName(table.Group(row).output.c_str());
}

bool WorkEnds(const FolderView& view) {
  return QTest::qWaitFor([&] { return !view.IsBusy(); }, 120000);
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

// "Merge a folder": the groups of a folder's recordings in a table, the checked ones merged on a
// worker, Stop, and a group opened in the main window.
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
  }

  void tableShowsEveryGroupAndWhatBecomesOfIt() {
    FolderView view(m_dir->path().toStdString(), *m_dialogs);
    QVERIFY(WorkEnds(view));
    const BatchTable& table = view.Table();
    QCOMPARE(RowTexts(table), (QStringList{"ALPHA 3 planned [x]", "BRAVO 2 planned [x]",
                                           "CHARLIE 1 single -", "DELTA 2 refused -"}));
    QCOMPARE(OutputOf(table, 0), m_dir->filePath("alpha/a1_merged.tsd"));
    QCOMPARE(table.data(table.index(0, BatchTable::kOutput), Qt::DisplayRole).toString(),
             QStringLiteral("a1_merged.tsd"));
    QCOMPARE(table.data(table.index(0, BatchTable::kStart), Qt::DisplayRole).toString(),
             QStringLiteral("2012-06-20 10:00:00"));
    QCOMPARE(table.data(table.index(0, BatchTable::kLength), Qt::DisplayRole).toString(),
             QStringLiteral("5m"));
    // On hover: why a group is not merged, and its recordings.
    const QString refused =
        table.data(table.index(3, BatchTable::kState), Qt::ToolTipRole).toString();
    QVERIFY2(refused.startsWith("refused: "), qPrintable(refused));
    QVERIFY(refused.contains(m_dir->filePath("d2.tsd")));
    const QString log = Control<QPlainTextEdit>(view, kFolderLog)->toPlainText();
    QVERIFY2(log.startsWith("Not loaded: ") && log.contains(m_dir->filePath("broken.tsd")),
             qPrintable(log));
    QVERIFY(Control<QPushButton>(view, kFolderMergeButton)->isEnabled());
  }

  // The table shows the batch's own states and reasons: a group another run holds, an output a
  // failed merge left, one that is not what a merge writes now, a session with a recording cut
  // short (its row names the repair). None can be checked.
  void statesAndReasonsAreTheBatchs() {
    const std::string alpha_output = m_dir->filePath("alpha/a1_merged.tsd").toStdString();
    const platform::LockAttempt held =
        platform::DefaultFileSystem().TryLock(GroupLockPath(alpha_output));
    QVERIFY(held.lock != nullptr);
    WriteText(m_dir->filePath("b1_merged.tsd"), "partial\nFATAL ERROR: interrupted\n");
    WriteRecording(*m_dir, "e1.tsd", 14, 0, TwoChannels(), "ECHO");
    QFile cut(WriteRecording(*m_dir, "e2.tsd", 14, 2, TwoChannels(), "ECHO"));
    QVERIFY(cut.resize(cut.size() - 10));
    WriteRecording(*m_dir, "f1.tsd", 15, 0, TwoChannels(), "FOXTROT");
    WriteRecording(*m_dir, "f2.tsd", 15, 2, TwoChannels(), "FOXTROT");
    WriteText(m_dir->filePath("f1_merged.tsd"), "an older merge");

    FolderView view(m_dir->path().toStdString(), *m_dialogs);
    QVERIFY(WorkEnds(view));
    const BatchTable& table = view.Table();
    QCOMPARE(RowTexts(table),
             (QStringList{"ALPHA 3 busy -", "BRAVO 2 failed-earlier -", "CHARLIE 1 single -",
                          "DELTA 2 refused -", "ECHO 2 refused -", "FOXTROT 2 outdated -"}));
    const auto tip = [&](int row) {
      return table.data(table.index(row, BatchTable::kState), Qt::ToolTipRole).toString();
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
    FolderView view(m_dir->path().toStdString(), *m_dialogs);
    QVERIFY(WorkEnds(view));
    BatchTable& table = view.Table();
    const int alpha = RowOf(table, "ALPHA");
    const int bravo = RowOf(table, "BRAVO");
    QVERIFY(
        table.setData(table.index(bravo, BatchTable::kSubject), Qt::Unchecked, Qt::CheckStateRole));
    // One bar over the bytes of every checked group: it only grows, and reaches its end.
    auto* progress = Control<QProgressBar>(view, kFolderProgress);
    QList<int> positions;
    connect(progress, &QProgressBar::valueChanged, this, [&](int value) { positions << value; });
    QTest::mouseClick(Control<QPushButton>(view, kFolderMergeButton), Qt::LeftButton);
    QVERIFY(view.IsBusy());
    QVERIFY(!progress->isHidden());
    QVERIFY(WorkEnds(view));
    QVERIFY(!positions.isEmpty());
    QVERIFY(std::is_sorted(positions.begin(), positions.end()));
    QCOMPARE(positions.back(), progress->maximum());

    QCOMPARE(RowText(table, alpha), QStringLiteral("ALPHA 3 merged -"));
    QCOMPARE(RowText(table, bravo), QStringLiteral("BRAVO 2 planned [ ]"));
    QVERIFY(!QFile::exists(OutputOf(table, bravo)));
    const QString cli = m_dir->filePath("cli.tsd");
    QVERIFY(MergedByTheCommandLineTool(table.Group(alpha), cli));
    QVERIFY(ReadAll(OutputOf(table, alpha)) == ReadAll(cli));
    const QString log = Control<QPlainTextEdit>(view, kFolderLog)->toPlainText();
    QVERIFY2(log.contains("\na1_merged.tsd: merged"), qPrintable(log));

    QVERIFY(
        table.setData(table.index(bravo, BatchTable::kSubject), Qt::Checked, Qt::CheckStateRole));
    view.MergeChecked();
    QVERIFY(WorkEnds(view));
    QCOMPARE(RowText(table, bravo), QStringLiteral("BRAVO 2 merged -"));
    QVERIFY(QFile::remove(cli));
    QVERIFY(MergedByTheCommandLineTool(table.Group(bravo), cli));
    QVERIFY(ReadAll(OutputOf(table, bravo)) == ReadAll(cli));
  }

  // Stopping, by Stop or by closing the view: the running merge ends with its output removed and
  // the groups after it are not started and stay checked. A newer release in BRAVO's first
  // piece holds its merge at the question, so that the stop surely comes while it runs.
  void stopEndsTheRunningMergeAndStartsNoOther_data() {
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("Stop") << false;
    QTest::newRow("closing the view") << true;
  }

  void stopEndsTheRunningMergeAndStartsNoOther() {
    QFETCH(bool, byClosing);
    QVERIFY(QFile::remove(m_dir->filePath("b1.tsd")));
    WriteRecording(*m_dir, "b1.tsd", 11, 0, TwoChannels(), "BRAVO", 0x00020000);
    WriteRecording(*m_dir, "e1.tsd", 14, 0, TwoChannels(), "ECHO");
    WriteRecording(*m_dir, "e2.tsd", 14, 2, TwoChannels(), "ECHO");
    FolderView view(m_dir->path().toStdString(), *m_dialogs);
    view.show();
    QVERIFY(WorkEnds(view));
    BatchTable& table = view.Table();
    m_dialogs->answers = {platform::Answer::kIgnore};
    m_dialogs->yesNoAnswers = {true};
    m_dialogs->whileAsking = [&] {
      if (byClosing)
        view.close();
      else
        QTest::mouseClick(Control<QPushButton>(view, kFolderStopButton), Qt::LeftButton);
    };
    view.MergeChecked();
    QVERIFY(WorkEnds(view));

    QCOMPARE(m_dialogs->questions.size(), 1);
    QCOMPARE(m_dialogs->yesNoQuestions.size(), byClosing ? 1 : 0);
    QCOMPARE(RowTexts(table),
             (QStringList{"ALPHA 3 merged -", "BRAVO 2 failed -", "CHARLIE 1 single -",
                          "DELTA 2 refused -", "ECHO 2 not-started [x]"}));
    QVERIFY(ReadAll(OutputOf(table, 0)).size() > 0);
    QVERIFY(!QFile::exists(OutputOf(table, 1)));
    QVERIFY(!QFile::exists(OutputOf(table, 4)));
    QCOMPARE(view.isVisible(), !byClosing);
  }

  // Double-click or Enter on a group shows its recordings in the main window; a merge there
  // shows in the table once the window is closed.
  void openingAGroupShowsItInTheMainWindow() {
    FolderView view(m_dir->path().toStdString(), *m_dialogs);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(WorkEnds(view));
    QStringList shown;
    m_dialogs->onModal = [&](QDialog& dialog) {
      auto* window = qobject_cast<MainWindow*>(&dialog);
      if (window == nullptr) return int(QDialog::Rejected);
      for (const std::string& file : window->Files()) shown << QFile::decodeName(file.c_str());
      window->OnMerge();
      return QTest::qWaitFor([&] { return !window->IsMerging(); }, 60000) ? int(QDialog::Accepted)
                                                                          : int(QDialog::Rejected);
    };
    auto* groups = Control<QTableView>(view, kFolderGroups);
    groups->setFocus();
    groups->setCurrentIndex(view.Table().index(1, BatchTable::kOutput));
    QTest::keyClick(groups, Qt::Key_Return);

    QCOMPARE(shown, (QStringList{m_dir->filePath("b1.tsd"), m_dir->filePath("b2.tsd")}));
    QVERIFY(WorkEnds(view));
    QCOMPARE(RowText(view.Table(), 1), QStringLiteral("BRAVO 2 already-merged -"));
    // Enter opened the group and pressed no button.
    QCOMPARE(RowText(view.Table(), 0), QStringLiteral("ALPHA 3 planned [x]"));
  }

  // The two ways in: `kormerge --folder DIR`, and the main window's "Merge a folder..." button.
  void bothWaysInShowTheFolder() {
    int groups = -1;
    m_dialogs->onModal = [&](QDialog& dialog) {
      if (auto* view = qobject_cast<FolderView*>(&dialog)) {
        if (WorkEnds(*view)) groups = view->Table().rowCount();
      }
      return int(QDialog::Rejected);
    };
    const StartUpRequest request = ReadArguments({"kormerge", "--folder", m_dir->path()});
    QCOMPARE(request.action, StartUpRequest::Action::kFolder);
    ShowFolder(request.folder, *m_dialogs);
    QCOMPARE(groups, 4);

    groups = -1;
    std::vector<std::string> files = Paths({m_dir->filePath("b1.tsd"), m_dir->filePath("b2.tsd")});
    MainWindow window(&files, *m_dialogs);
    m_dialogs->folderChoices = {m_dir->filePath("alpha")};
    QTest::mouseClick(Control<QPushButton>(window, kMergeFolderButton), Qt::LeftButton);
    QCOMPARE(m_dialogs->folderDialogShown, 1);
    QCOMPARE(groups, 1);
  }

 private:
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
};

KORMERGE_GUI_TEST(FolderViewTest)
#include "folder_view_test.moc"
