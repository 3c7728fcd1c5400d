#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/kormerge_dlg.h"

namespace {

const QString kWarning = QStringLiteral("WARNING: Output file exists and will be replaced!");

}  // namespace

// The output file name: proposed, typed or browsed, and the warning when something is there.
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
    m_window = std::make_unique<CKorMergeDlg>(&m_files, *m_dialogs);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  }

  void proposesTheEarliestNameWithMergedBeforeItsExtension() {
    QCOMPARE(Output()->text(), m_dir->filePath("a.rec_merged.tsd"));
    QCOMPARE(Status(), QString());
  }

  void typingAnExistingNameWarnsAndTheWarningStays() {
    WriteText(m_dir->filePath("old"), "x");
    QLineEdit* edit = Output();
    edit->clear();
    QCOMPARE(Status(), QString());  // an empty name never warns

    edit->insert(m_dir->filePath("ol"));  // pasted: typed, "/" on its own would exist
    QCOMPARE(Status(), QString());
    QTest::keyClicks(edit, "d");
    QCOMPARE(Status(), kWarning);
    QTest::keyClicks(edit, "er.tsd");
    QCOMPARE(Status(), kWarning);
  }

  void aFolderCountsAsExisting() {
    QVERIFY(QDir(m_dir->path()).mkdir("out.tsd"));
    Output()->selectAll();
    Output()->insert(m_dir->filePath("out.ts"));
    QCOMPARE(Status(), QString());
    QTest::keyClicks(Output(), "d");
    QCOMPARE(Status(), kWarning);
  }

  void browsingStartsAtTheTextAndTakesTheChoice() {
    const QString before = Output()->text();
    const QString existing = m_dir->filePath("b.rec.tsd");
    m_dialogs->outputChoices = {std::nullopt, existing};

    QTest::mouseClick(Browse(), Qt::LeftButton);  // cancelled
    QCOMPARE(Output()->text(), before);
    QCOMPARE(Status(), QString());

    QTest::mouseClick(Browse(), Qt::LeftButton);
    QCOMPARE(m_dialogs->outputDialogStarts, (QStringList{before, before}));
    QCOMPARE(Output()->text(), existing);
    QCOMPARE(Status(), kWarning);
  }

 private:
  QLineEdit* Output() const { return Control<QLineEdit>(*m_window, kOutputFile); }
  QPushButton* Browse() const { return Control<QPushButton>(*m_window, kBrowseButton); }
  QString Status() const { return Control<QLabel>(*m_window, kStatus)->text(); }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::vector<std::string> m_files;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
  std::unique_ptr<CKorMergeDlg> m_window;
};

QTEST_MAIN(OutputFileTest)

#include "output_file_test.moc"
