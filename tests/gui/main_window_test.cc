#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "gui/fixtures.h"
#include "gui/gui_test.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/kormerge_dlg.h"

namespace {

std::vector<std::string> Paths(const QStringList& paths) {
  std::vector<std::string> list;
  for (const QString& path : paths) list.push_back(QFile::encodeName(path).toStdString());
  return list;
}

QStringList ItemTexts(const QListWidget& list) {
  QStringList texts;
  for (int row = 0; row < list.count(); ++row) texts << list.item(row)->text();
  return texts;
}

QStringList CheckedItems(const QListWidget& list) {
  QStringList texts;
  for (int row = 0; row < list.count(); ++row) {
    if (list.item(row)->checkState() == Qt::Checked) texts << list.item(row)->text();
  }
  return texts;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_rec1 = WriteRecording(*m_dir, QStringLiteral("rec1.tsd"), 9, 0, TwoChannels());
    m_rec2 = WriteRecording(*m_dir, QStringLiteral("rec2.tsd"), 10, 0, TwoChannels());
    m_rec3 = WriteRecording(*m_dir, QStringLiteral("rec3.tsd"), 11, 0, TwoChannels());
  }

  void controlsOfTheSelectionView() {
    auto window = Open({m_rec1, m_rec2});
    QCOMPARE(window->windowTitle(), QStringLiteral("KorMerge"));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(!window->windowIcon().isNull());

    struct Expected {
      const char* id;
      const char* text;
      bool hidden;
      bool enabled;
    };
    const Expected expected[] = {
        {"1", "Merge", false, true},
        {"2", "Close", false, true},
        {"1000", "", false, true},
        {"1003", "", true, true},
        {"1001", "", true, true},
        {"1002", "", false, true},
        {"1004", nullptr, false, true},
        {"1005", nullptr, false, false},
        {"-1", "Output file:", false, true},
        {"1006", "...", false, true},
    };
    for (const Expected& control : expected) {
      auto* widget = window->findChild<QWidget*>(QString::fromLatin1(control.id));
      QVERIFY2(widget, control.id);
      QCOMPARE(widget->isHidden(), control.hidden);
      QCOMPARE(widget->isEnabled(), control.enabled);
      if (!control.text) continue;
      QString text;
      if (auto* button = qobject_cast<QPushButton*>(widget)) text = button->text();
      if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
      QCOMPARE(text, QString::fromLatin1(control.text));
    }
    QVERIFY(window->m_mergeButton->isDefault());
    QCOMPARE(window->m_progress->minimum(), 0);
    QCOMPARE(window->m_progress->maximum(), 100);
  }

  void tabOrderFollowsTheLayout() {
    auto window = Open({m_rec1, m_rec2});
    QStringList order;
    for (QWidget* widget = window->nextInFocusChain(); widget != window.get();
         widget = widget->nextInFocusChain()) {
      if ((widget->focusPolicy() & Qt::TabFocus) && widget->parentWidget() == window.get())
        order << widget->objectName();
    }
    QCOMPARE(order, (QStringList{"1", "2", "1000", "1004", "1005", "1006"}));
  }

  // What a person sees: every control inside the window, the texts fit their controls, and
  // the controls of one view do not overlap.
  void layoutFitsItsTexts() {
    auto window = Open({m_rec1, m_rec2});
    const QRect client = window->rect();
    QList<QWidget*> selectionView;
    for (QWidget* widget : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      QVERIFY2(client.contains(widget->geometry()), qPrintable(widget->objectName()));
      if (!widget->isHidden()) selectionView << widget;
      QString text;
      if (auto* button = qobject_cast<QPushButton*>(widget)) text = button->text();
      if (auto* label = qobject_cast<QLabel*>(widget); label && !label->wordWrap())
        text = label->text();
      if (!text.isEmpty()) {
        QVERIFY2(widget->fontMetrics().horizontalAdvance(text) <= widget->width(),
                 qPrintable(widget->objectName()));
      }
    }
    for (QWidget* a : selectionView) {
      for (QWidget* b : selectionView) {
        if (a != b)
          QVERIFY2(!a->geometry().intersects(b->geometry()),
                   qPrintable(a->objectName() + " / " + b->objectName()));
      }
    }
    // The progress view: the log and the bar take the place of the check list and details.
    QVERIFY(!window->m_log->geometry().intersects(window->m_progress->geometry()));
    QVERIFY(!window->m_progress->geometry().intersects(window->m_status->geometry()));
  }

  void loadsInStartOrderAndListsFailures() {
    const QString missing = m_dir->filePath(QStringLiteral("missing.tsd"));
    const QString garbage = m_dir->filePath(QStringLiteral("notes.tsd"));
    WriteText(garbage, "not a recording");
    auto window = Open({m_rec3, missing, m_rec1, garbage, m_rec2});

    QCOMPARE(ItemTexts(*window->m_recordingList), (QStringList{m_rec1, m_rec2, m_rec3}));
    QCOMPARE(*window->m_fileList, Paths({m_rec1, m_rec2, m_rec3}));
    QCOMPARE(window->m_recordings.size(), size_t{3});
    QVERIFY(window->m_recordingList->selectedItems().isEmpty());
    QCOMPARE(window->m_infoText->text(),
             "The following file(s) failed to load:\n\r" + missing + "\n\r" + garbage + "\n\r");
    QCOMPARE(window->m_outputFile->text(), m_dir->filePath(QStringLiteral("rec1_merged.tsd")));
    QCOMPARE(window->m_status->text(), QString());
    // Why they failed, in the reader's words, on hover; gone with the list.
    const QStringList reasons = window->m_infoText->toolTip().split('\n');
    QCOMPARE(reasons.size(), 2);
    QVERIFY2(reasons[0].contains(missing) && reasons[0].contains("not found"),
             qPrintable(reasons[0]));
    QVERIFY2(reasons[1].contains(garbage), qPrintable(reasons[1]));
    window->m_recordingList->setCurrentRow(0);
    QCOMPARE(window->m_infoText->toolTip(), QString());
  }

  void withoutFailuresShowsThePrompt() {
    auto window = Open({m_rec2, m_rec1});
    QCOMPARE(window->m_infoText->text(),
             QStringLiteral("Select a file from the list above to display recording information"));
  }

  void allFailed() {
    const QString missing = m_dir->filePath(QStringLiteral("missing.tsd"));
    const QString folder = m_dir->path();
    auto window = Open({missing, folder});
    QCOMPARE(window->m_recordingList->count(), 0);
    QCOMPARE(window->m_channelList->count(), 0);
    QVERIFY(window->m_fileList->empty());
    QVERIFY(window->m_channelSelection.empty());
    QCOMPARE(window->m_outputFile->text(), QString());
    QCOMPARE(window->m_infoText->text(),
             "The following file(s) failed to load:\n\r" + missing + "\n\r" + folder + "\n\r");
  }

  void equalStartTimesKeepTheChosenOrder() {
    const QString b = WriteRecording(*m_dir, QStringLiteral("b.tsd"), 9, 0, TwoChannels());
    const QString a = WriteRecording(*m_dir, QStringLiteral("a.tsd"), 9, 0, TwoChannels());
    auto window = Open({m_rec2, b, a});
    QCOMPARE(ItemTexts(*window->m_recordingList), (QStringList{b, a, m_rec2}));
    QCOMPARE(window->m_outputFile->text(), m_dir->filePath(QStringLiteral("b_merged.tsd")));
  }

  void existingDefaultOutputWarnsAtOnce() {
    WriteText(m_dir->filePath(QStringLiteral("rec1_merged.tsd")), "old");
    auto window = Open({m_rec2, m_rec1});
    QCOMPARE(window->m_status->text(),
             QStringLiteral("WARNING: Output file exists and will be replaced!"));
  }

  // The earliest recording decides; the list sorts without regard to case, each item keeps
  // the state of its own name, and reading the list back gives the same selection.
  void channelCheckList() {
    using Fields = RecordingBuilder::ChannelFields;
    const QString first = WriteRecording(
        *m_dir, QStringLiteral("first.tsd"), 8, 0,
        {Fields{.name = "EMG", .index = 0x8000}, Fields{.name = "eeg", .index = 0x8001},
         Fields{.name = "Resp", .index = 0x8002, .active = 0},
         Fields{.name = "Zeta", .index = 0x8003}});
    const QString second =
        WriteRecording(*m_dir, QStringLiteral("second.tsd"), 9, 0,
                       {Fields{.name = "EMG", .index = 0x8000},
                        Fields{.name = "eeg", .sampleInterval = 8, .index = 0x8001},
                        Fields{.name = "Alpha", .index = 0x8002}});
    auto window = Open({second, first});

    const ChannelSelection derived = {
        {"Alpha", false}, {"EMG", true}, {"Resp", false}, {"Zeta", true}, {"eeg", false}};
    QCOMPARE(window->m_channelSelection, derived);
    QCOMPARE(ItemTexts(*window->m_channelList),
             (QStringList{"Alpha", "eeg", "EMG", "Resp", "Zeta"}));
    QCOMPARE(CheckedItems(*window->m_channelList), (QStringList{"EMG", "Zeta"}));
    QVERIFY(!window->m_channelList->isEnabled());

    window->ExchangeChannelList(true);
    QCOMPARE(window->m_channelSelection, derived);

    // An indeterminate item is left out of the selection.
    window->m_channelList->item(4)->setCheckState(Qt::PartiallyChecked);
    window->ExchangeChannelList(true);
    QCOMPARE(window->m_channelSelection,
             (ChannelSelection{{"Alpha", false}, {"EMG", true}, {"Resp", false}, {"eeg", false}}));
    QVERIFY(!window->m_channelList->isEnabled());
  }

  void enterMergesWhateverHasTheFocus() {
    // One recording loads: Merge goes straight to the final view, so no file is written.
    auto window = Open({m_rec1, m_dir->filePath(QStringLiteral("missing.tsd"))});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->m_closeButton->setFocus();
    QTest::keyClick(window->m_closeButton, Qt::Key_Return);
    QVERIFY(window->m_log->isVisible());
    QVERIFY(!window->m_mergeButton->isEnabled());
    QVERIFY(window->isVisible());
  }

  void escapeAndCloseEndTheWindowAndFreeTheRecordings_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("Close button") << QStringLiteral("button");
    QTest::newRow("window close") << QStringLiteral("close");
  }

  void escapeAndCloseEndTheWindowAndFreeTheRecordings() {
    QFETCH(QString, how);
    auto window = Open({m_rec1, m_rec2});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    if (how == QLatin1String("escape")) QTest::keyClick(window.get(), Qt::Key_Escape);
    if (how == QLatin1String("button")) QTest::mouseClick(window->m_closeButton, Qt::LeftButton);
    if (how == QLatin1String("close")) window->close();
    QVERIFY(!window->isVisible());
    QCOMPARE(window->result(), int(QDialog::Rejected));
    QVERIFY(window->m_recordings.empty());
  }

  void aboutBoxFromF1AndTheContextMenu() {
    ScriptedDialogs dialogs;
    std::vector<std::string> files = Paths({m_rec1, m_rec2});
    CKorMergeDlg window(&files, dialogs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::keyClick(&window, Qt::Key_F1);
    QCOMPARE(dialogs.modalTitles, QStringList{"About this ZIRuzi application"});

    QCOMPARE(window.contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(window.actions().size(), 1);
    QAction* about = window.actions().front();
    QCOMPARE(about->text(), QStringLiteral("&About KorMerge..."));
    about->trigger();
    QCOMPARE(dialogs.modalTitles.size(), 2);
  }

 private:
  std::unique_ptr<CKorMergeDlg> Open(const QStringList& paths) {
    m_files = Paths(paths);
    return std::make_unique<CKorMergeDlg>(&m_files, m_dialogs);
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_rec1, m_rec2, m_rec3;
  ScriptedDialogs m_dialogs;
  std::vector<std::string> m_files;
};

KORMERGE_GUI_TEST(MainWindowTest);

#include "main_window_test.moc"
