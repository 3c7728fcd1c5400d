#include "app/start_up.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/main_window.h"

namespace {

QStringList ToQStrings(const std::vector<std::string>& paths) {
  QStringList list;
  for (const std::string& path : paths) list << QFile::decodeName(path.c_str());
  return list;
}

}  // namespace

class StartUpTest : public QObject {
  Q_OBJECT

 private slots:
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
    QTest::addColumn<QStringList>("expectedWindowFiles");  // empty: no window

    QTest::newRow("two at once, case kept")
        << QStringList{"rec2.tsd|Rec1.TSD"} << 1 << QStringList{"Rec1.TSD", "rec2.tsd"};
    QTest::newRow("one, then one from another folder")
        << QStringList{"Rec1.TSD", "other/rec3.tsd"} << 2
        << QStringList{"Rec1.TSD", "other/rec3.tsd"};
    QTest::newRow("same file twice, then cancel")
        << QStringList{"rec2.tsd", "rec2.tsd", "cancel"} << 3 << QStringList{};
    QTest::newRow("same file twice in one choice")
        << QStringList{"rec2.tsd|rec2.tsd", "Rec1.TSD"} << 2 << QStringList{"Rec1.TSD", "rec2.tsd"};
    QTest::newRow("same file by another name") << QStringList{"Rec1.TSD", "link1.tsd", "rec2.tsd"}
                                               << 3 << QStringList{"Rec1.TSD", "rec2.tsd"};
    QTest::newRow("cancel at once") << QStringList{"cancel"} << 1 << QStringList{};
    QTest::newRow("cancel after one file")
        << QStringList{"Rec1.TSD", "cancel"} << 2 << QStringList{};
    QTest::newRow("a file that is not a recording still opens the window")
        << QStringList{"rec2.tsd|missing.tsd"} << 1 << QStringList{"rec2.tsd"};
  }

  void choosesUntilTwoDistinctFiles() {
    QFETCH(QStringList, showings);
    QFETCH(int, expectedShown);
    QFETCH(QStringList, expectedWindowFiles);

    ScriptedDialogs dialogs;
    for (const QString& showing : showings) {
      if (showing == QLatin1String("cancel")) {
        dialogs.fileChoices.push_back(Cancelled());
        continue;
      }
      QStringList paths;
      for (const QString& name : showing.split(QLatin1Char('|'))) paths << m_dir.filePath(name);
      dialogs.fileChoices.push_back(Chosen(paths));
    }
    QList<QStringList> windows;
    dialogs.onModal = [&windows](QDialog& dialog) {
      auto* window = qobject_cast<MainWindow*>(&dialog);
      if (window) windows << ToQStrings(window->Files());
      return int(QDialog::Rejected);
    };

    RunKorMerge({QStringLiteral("kormerge")}, dialogs);

    QCOMPARE(dialogs.filesDialogShown, expectedShown);
    if (expectedWindowFiles.isEmpty()) {
      QVERIFY(windows.isEmpty());
      return;
    }
    QStringList expected;
    for (const QString& name : expectedWindowFiles) expected << m_dir.filePath(name);
    QCOMPARE(windows, QList<QStringList>{expected});
  }

  // After one file the dialog says which is chosen and that one more is needed.
  void titlesSayHowManyAreChosen() {
    ScriptedDialogs dialogs;
    dialogs.fileChoices = {Chosen({m_dir.filePath(QStringLiteral("Rec1.TSD"))}),
                           Chosen({m_dir.filePath(QStringLiteral("Rec1.TSD"))}), Cancelled()};
    RunKorMerge({QStringLiteral("kormerge")}, dialogs);
    const QString oneMore =
        QStringLiteral("KorMerge - Rec1.TSD chosen: select one more file to merge");
    QCOMPARE(dialogs.filesDialogTitles,
             (QStringList{QStringLiteral("KorMerge - Select file(s) to merge"), oneMore, oneMore}));
  }

  void anyArgumentEndsWithoutWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("a file") << QStringList{"kormerge", m_dir.filePath(QStringLiteral("Rec1.TSD"))};
    QTest::newRow("an option") << QStringList{"kormerge", "--help"};
    QTest::newRow("an empty argument") << QStringList{"kormerge", ""};
  }

  void anyArgumentEndsWithoutWindow() {
    QFETCH(QStringList, arguments);
    ScriptedDialogs dialogs;
    dialogs.fileChoices = {Chosen(
        {m_dir.filePath(QStringLiteral("Rec1.TSD")), m_dir.filePath(QStringLiteral("rec2.tsd"))})};
    RunKorMerge(arguments, dialogs);
    QCOMPARE(dialogs.filesDialogShown, 0);
    QVERIFY(dialogs.modalTitles.isEmpty());
  }

 private:
  QTemporaryDir m_dir;
};

KORMERGE_GUI_TEST(StartUpTest)

#include "start_up_test.moc"
