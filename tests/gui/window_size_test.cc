#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "gui/controls.h"
#include "gui/fixtures.h"
#include "gui/gui_test_registry.h"
#include "gui/merge_wait.h"
#include "gui/scripted_dialogs.h"
#include "mainwindow/main_window.h"
#include "mainwindow/recordings/recordings_page_widget.h"

namespace {

// What a person sees: every shown control inside the window, the texts of buttons and labels
// fit them, and no two shown controls overlap. Empty when all is well.
QStringList LayoutFaults(const QWidget& window) {
  QStringList faults;
  QList<const QWidget*> shown;
  for (const QWidget* widget : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (widget->isHidden() || !widget->isWidgetType() || widget->isWindow()) continue;
    if (qobject_cast<const QWidget*>(widget) && widget->inherits("QSizeGrip")) continue;
    shown << widget;
    if (!window.rect().contains(widget->geometry())) faults << widget->objectName() + " outside";
    QString text;
    if (auto* button = qobject_cast<const QPushButton*>(widget)) text = button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget);
        label && label->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored &&
        !label->inherits("StatusLine"))
      text = label->text();
    text.remove(QLatin1Char('&'));  // a mnemonic's mark is not drawn
    if (!text.isEmpty() && widget->fontMetrics().horizontalAdvance(text) > widget->width())
      faults << widget->objectName() + " cuts its text";
  }
  for (const QWidget* a : shown) {
    for (const QWidget* b : shown) {
      if (a < b && a->geometry().intersects(b->geometry()))
        faults << a->objectName() + " overlaps " + b->objectName();
    }
  }
  return faults;
}

// Where the controls that must not move are, and the middle: the channels and the details with
// their headings, or the log in their place.
QMap<QString, QRect> Places(const QWidget& window) {
  QMap<QString, QRect> places;
  for (const char* id : {kRecordingsHeading, kRecordingList, kAddButton, kStatus, kOutputFile,
                         kBrowseButton, kCloseButton, kMergeButton})
    places[id] = Control<QWidget>(window, id)->geometry();
  for (const char* id : {kChannelsHeading, kDetailsHeading, kChannelList, kInfoText, kLog}) {
    const QWidget* widget = Control<QWidget>(window, id);
    if (!widget->isHidden()) places["middle"] |= widget->geometry();
  }
  return places;
}

// The names of the places that differ, with both places.
QStringList Moved(const QMap<QString, QRect>& before, const QMap<QString, QRect>& after) {
  QStringList moved;
  const auto text = [](const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  };
  for (auto place = before.begin(); place != before.end(); ++place) {
    if (after.value(place.key()) != place.value())
      moved << place.key() + ": " + text(place.value()) + " -> " + text(after.value(place.key()));
  }
  return moved;
}

}  // namespace

// The window's size: the dialog layout to start with, within the screen, resizable, and long
// names readable. Run twice: on the default screen, and at 144 dpi on a 1000-pixel-high one.
class WindowSizeTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString folder =
        m_dir->filePath("a folder with a rather long name/and another one below it/sessions");
    QVERIFY(QDir().mkpath(folder));
    m_paths.clear();
    for (int part = 1; part <= 3; ++part) {
      m_paths << WriteRecording(
          *m_dir,
          folder.mid(m_dir->path().size() + 1) + QString("/subject01_night_part%1.tsd").arg(part),
          8 + part, 0, TwoChannels());
    }
    m_window = WindowOn(Paths(m_paths), m_dialogs);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  }

  void startsAtTheLaidOutSizeWithinTheScreen() {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize least = m_window->minimumSizeHint();
    qInfo("screen %dx%d at %g dpi; least %dx%d; window %dx%d", available.width(),
          available.height(), QGuiApplication::primaryScreen()->logicalDotsPerInch(), least.width(),
          least.height(), m_window->width(), m_window->height());
    QVERIFY(available.contains(m_window->frameGeometry()));
    // Room to read: wider and taller than the least the layout takes, where the screen allows.
    QVERIFY(m_window->width() > least.width());
    if (least.height() * 3 / 2 < available.height())
      QVERIFY(m_window->height() >= least.height() * 3 / 2);
    QVERIFY(m_window->minimumSize() != m_window->maximumSize());
    QCOMPARE(LayoutFaults(Page()), QStringList());
  }

  // During a merge the log and the progress bar take the place of the lists.
  void progressViewFits() {
    Control<QLineEdit>(*m_window, kOutputFile)->setText(m_dir->filePath("merged.tsd"));
    QStringList during;
    bool seen = false;
    connect(Control<QProgressBar>(*m_window, kProgress), &QProgressBar::valueChanged, this, [&] {
      if (seen) return;
      seen = true;
      during = LayoutFaults(Page());
    });
    Control<QPushButton>(*m_window, kMergeButton)->click();
    QVERIFY(MergeEnds(*m_window));
    QVERIFY(seen);
    QCOMPARE(during, QStringList());
    QCOMPARE(LayoutFaults(Page()), QStringList());
  }

  // The lists, the output and the buttons stay where they are when the progress bar and the
  // status come and go: before, during and after a merge the same places, and the log takes
  // exactly the place of the channels and the details with their headings.
  void theLayoutStaysWhileTheProgressComesAndGoes() {
    Control<QLineEdit>(*m_window, kOutputFile)->setText(m_dir->filePath("merged.tsd"));
    QTest::qWait(0);
    const QMap<QString, QRect> before = Places(*m_window);
    QMap<QString, QRect> during;
    connect(Control<QProgressBar>(*m_window, kProgress), &QProgressBar::valueChanged, this, [&] {
      if (!during.isEmpty()) return;
      ActivateLayouts();
      QVERIFY(Control<QWidget>(*m_window, kProgress)->isVisible());
      during = Places(*m_window);
    });
    Control<QPushButton>(*m_window, kMergeButton)->click();
    QVERIFY(MergeEnds(*m_window));
    QTest::qWait(0);
    ActivateLayouts();
    QVERIFY(Control<QWidget>(*m_window, kProgress)->isHidden());
    QVERIFY(!Control<QLabel>(*m_window, kStatus)->text().isEmpty());
    QCOMPARE(Moved(before, during), QStringList());
    QCOMPARE(Moved(before, Places(*m_window)), QStringList());
  }

  void resizingGrowsTheListsDetailsAndLog() {
    const auto height = [&](const char* id) { return Control<QWidget>(*m_window, id)->height(); };
    const int list = height(kRecordingList), details = height(kInfoText),
              channels = height(kChannelList), merge = height(kMergeButton);
    const int output = Control<QWidget>(*m_window, kOutputFile)->width();
    m_window->resize(m_window->size() - QSize(100, 100));
    QTest::qWait(0);
    QVERIFY(height(kRecordingList) < list);
    QVERIFY(height(kInfoText) < details);
    QVERIFY(height(kChannelList) < channels);
    QCOMPARE(height(kMergeButton), merge);
    QVERIFY(Control<QWidget>(*m_window, kOutputFile)->width() < output);
    QCOMPARE(LayoutFaults(Page()), QStringList());

    Control<QLineEdit>(*m_window, kOutputFile)->setText(m_dir->filePath("merged.tsd"));
    Control<QPushButton>(*m_window, kMergeButton)->click();
    QVERIFY(MergeEnds(*m_window));
    const int log = height(kLog);
    m_window->resize(m_window->size() + QSize(200, 200));
    QTest::qWait(0);
    QVERIFY(height(kLog) > log);
  }

  // Long paths keep both ends in sight, the whole path on hover; no text widens the window.
  void longNamesAreCutInTheMiddle() {
    QListWidget* list = Control<QListWidget>(*m_window, kRecordingList);
    const QListWidgetItem* item = list->item(0);
    QVERIFY(list->fontMetrics().horizontalAdvance(item->text()) > list->viewport()->width());
    QVERIFY(list->visualItemRect(item).right() < list->viewport()->width());
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
    QCOMPARE(item->toolTip(), m_paths[0]);

    const QSize least = m_window->minimumSizeHint();
    Control<QLineEdit>(*m_window, kOutputFile)
        ->setText(m_dir->filePath(QString(200, 'x') + "/out.tsd"));
    QVERIFY(Control<QLabel>(*m_window, kStatus)->text().size() > 200);
    QCOMPARE(m_window->minimumSizeHint(), least);
    QVERIFY(m_window->minimumSizeHint().width() < m_window->width());
  }

 private:
  // The controls are the page's, inside the window.
  const QWidget& Page() const { return m_window->RecordingsWidget(); }
  // As the screen shows it once the window has laid out what changed.
  void ActivateLayouts() {
    m_window->layout()->activate();
    m_window->RecordingsWidget().layout()->activate();
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  QStringList m_paths;
  ScriptedDialogs m_dialogs;
  std::unique_ptr<MainWindow> m_window;
};

KORMERGE_GUI_TEST(WindowSizeTest)

#include "window_size_test.moc"
