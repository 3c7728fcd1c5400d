#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "gui/fixtures.h"
#include "gui/gui_test.h"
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
    QCOMPARE(m_window->m_outputFile->text(), m_dir->filePath("a.rec_merged.tsd"));
    QCOMPARE(m_window->m_status->text(), QString());
  }

  void typingAnExistingNameWarnsAndTheWarningStays() {
    WriteText(m_dir->filePath("old"), "x");
    QLineEdit* edit = m_window->m_outputFile;
    edit->clear();
    QCOMPARE(m_window->m_status->text(), QString());  // an empty name never warns

    edit->insert(m_dir->filePath("ol"));  // pasted: typed, "/" on its own would exist
    QCOMPARE(m_window->m_status->text(), QString());
    QTest::keyClicks(edit, "d");
    QCOMPARE(m_window->m_status->text(), kWarning);
    QTest::keyClicks(edit, "er.tsd");
    QCOMPARE(m_window->m_status->text(), kWarning);
  }

  void aFolderCountsAsExisting() {
    QVERIFY(QDir(m_dir->path()).mkdir("out.tsd"));
    m_window->m_outputFile->selectAll();
    m_window->m_outputFile->insert(m_dir->filePath("out.ts"));
    QCOMPARE(m_window->m_status->text(), QString());
    QTest::keyClicks(m_window->m_outputFile, "d");
    QCOMPARE(m_window->m_status->text(), kWarning);
  }

  void browsingStartsAtTheTextAndTakesTheChoice() {
    const QString before = m_window->m_outputFile->text();
    const QString existing = m_dir->filePath("b.rec.tsd");
    m_dialogs->outputChoices = {std::nullopt, existing};

    QTest::mouseClick(m_window->m_browseButton, Qt::LeftButton);  // cancelled
    QCOMPARE(m_window->m_outputFile->text(), before);
    QCOMPARE(m_window->m_status->text(), QString());

    QTest::mouseClick(m_window->m_browseButton, Qt::LeftButton);
    QCOMPARE(m_dialogs->outputDialogStarts, (QStringList{before, before}));
    QCOMPARE(m_window->m_outputFile->text(), existing);
    QCOMPARE(m_window->m_status->text(), kWarning);
  }

 private:
  std::unique_ptr<QTemporaryDir> m_dir;
  std::vector<std::string> m_files;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
  std::unique_ptr<CKorMergeDlg> m_window;
};

KORMERGE_GUI_TEST(OutputFileTest);

#include "output_file_test.moc"
