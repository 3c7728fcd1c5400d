#include "app/qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/last_folder.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"

namespace {

// Runs `act` on the next modal dialog once it is up; the dialog under test is then in exec().
void WhenModal(const std::function<void(QWidget&)>& act) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    act(*modal);
  });
  poll->start();
}

}  // namespace

// The real dialogs, each answered from inside its own modal loop.
class QtDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Never the user's own settings: a configuration folder of the test's own.
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkdir("first"));
    QVERIFY(QDir(m_dir.path()).mkdir("second"));
    m_recording = WriteRecording(m_dir, "second/rec.tsd", 9, 0, TwoChannels());
  }

  void recordingsDialogOpensInTheFolderLastUsed() {
    RememberLastFolder(m_dir.filePath("first"));
    QtDialogs dialogs;
    QString startedIn, title;
    WhenModal([&](QWidget& modal) {
      auto& dialog = dynamic_cast<QFileDialog&>(modal);
      startedIn = dialog.directory().absolutePath();
      title = dialog.windowTitle();
      QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFiles);
      dialog.setDirectory(m_dir.filePath("second"));
      dialog.selectFile("rec.tsd");
      QMetaObject::invokeMethod(&dialog, "accept");
    });
    const FileChoice choice = dialogs.ChooseFilesToMerge(nullptr, "KorMerge - a title", {});
    QCOMPARE(startedIn, m_dir.filePath("first"));
    QCOMPARE(title, QStringLiteral("KorMerge - a title"));
    QVERIFY(choice.accepted);
    QCOMPARE(choice.paths, QStringList{m_recording});

    // Remembered in the user's configuration folder, for the next start too.
    QCOMPARE(LastFolder(), m_dir.filePath("second"));
    const QByteArray stored = ReadAll(m_config.filePath("kormerge/kormerge.conf"));
    QVERIFY2(stored.contains(QFile::encodeName(m_dir.filePath("second"))), stored.constData());

    // A cancelled dialog leaves it as it was.
    WhenModal([&](QWidget& modal) {
      auto& dialog = dynamic_cast<QFileDialog&>(modal);
      startedIn = dialog.directory().absolutePath();
      dialog.setDirectory(m_dir.filePath("first"));
      dialog.reject();
    });
    QVERIFY(!dialogs.ChooseFilesToMerge(nullptr, "KorMerge - a title", {}).accepted);
    QCOMPARE(startedIn, m_dir.filePath("second"));
    QCOMPARE(LastFolder(), m_dir.filePath("second"));
  }

  // Told where to open (the folder of the recordings listed), it opens there.
  void recordingsDialogOpensWhereItIsTold() {
    RememberLastFolder(m_dir.filePath("first"));
    QtDialogs dialogs;
    QString startedIn;
    WhenModal([&](QWidget& modal) {
      startedIn = dynamic_cast<QFileDialog&>(modal).directory().absolutePath();
      dynamic_cast<QFileDialog&>(modal).reject();
    });
    dialogs.ChooseFilesToMerge(nullptr, "KorMerge - a title", m_dir.filePath("second"));
    QCOMPARE(startedIn, m_dir.filePath("second"));
  }

  // A remembered folder that was deleted opens its nearest existing parent.
  void aDeletedFolderOpensItsNearestParent() {
    RememberLastFolder(m_dir.filePath("second/gone/deeper"));
    QtDialogs dialogs;
    QString startedIn;
    WhenModal([&](QWidget& modal) {
      startedIn = dynamic_cast<QFileDialog&>(modal).directory().absolutePath();
      dynamic_cast<QFileDialog&>(modal).reject();
    });
    QVERIFY(!dialogs.ChooseFilesToMerge(nullptr, "KorMerge - a title", {}).accepted);
    QCOMPARE(startedIn, m_dir.filePath("second"));
  }

  // Saving over an existing name is the window's to report; the dialog asks nothing.
  void outputDialogSavesWithoutAskingToReplace() {
    QtDialogs dialogs;
    bool save = false, confirms = true;
    QString startedIn;
    WhenModal([&](QWidget& modal) {
      auto& dialog = dynamic_cast<QFileDialog&>(modal);
      save = dialog.acceptMode() == QFileDialog::AcceptSave;
      confirms = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
      startedIn = dialog.directory().absolutePath();
      QMetaObject::invokeMethod(&dialog, "accept");
    });
    // Started at a name that exists, and taken as it is.
    const std::optional<QString> chosen =
        dialogs.ChooseOutputFile(nullptr, m_recording, "KorMerge - Select output file");
    QVERIFY(save);
    QVERIFY(!confirms);
    QCOMPARE(startedIn, m_dir.filePath("second"));
    QCOMPARE(chosen.value_or("(cancelled)"), m_recording);
  }

  // Enter takes the default answer: never one that goes on silently.
  void questionsDefaultToTheSafeAnswer_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Enter") << Qt::Key_Return;
    QTest::newRow("Escape") << Qt::Key_Escape;
  }

  void questionsDefaultToTheSafeAnswer() {
    QFETCH(Qt::Key, key);
    QtDialogs dialogs;
    const Question newer{QuestionTopic::kNewerRelease,
                         "newer release",
                         {"&Abort", "&Retry", "&Ignore"},
                         kAbort,
                         kAbort,
                         true};
    const Question stop = YesNoQuestion(QuestionTopic::kStopMerge, "Stop the merge?");
    const auto press = [key](QWidget& modal) { QTest::keyClick(&modal, key); };
    WhenModal(press);
    QCOMPARE(dialogs.Ask(nullptr, 1, newer), kAbort);
    WhenModal(press);
    QCOMPARE(dialogs.Ask(nullptr, 2, stop), kNo);
    // The other answers are there to be chosen, by their words.
    WhenModal([](QWidget& modal) {
      for (QAbstractButton* button : dynamic_cast<QMessageBox&>(modal).buttons()) {
        if (button->text() == QStringLiteral("&Yes")) button->click();
      }
    });
    QCOMPARE(dialogs.Ask(nullptr, 3, stop), kYes);
  }

  // A question whose subject has ended is closed unanswered.
  void aWithdrawnQuestionIsClosed() {
    QtDialogs dialogs;
    WhenModal([&dialogs](QWidget&) { dialogs.Withdraw(4); });
    QCOMPARE(dialogs.Ask(nullptr, 4, YesNoQuestion(QuestionTopic::kStopMerge, "Stop the merge?")),
             kWithdrawn);
  }

 private:
  QTemporaryDir m_config;
  QTemporaryDir m_dir;
  QString m_recording;
};

KORMERGE_GUI_TEST(QtDialogsTest)

#include "qt_dialogs_test.moc"
