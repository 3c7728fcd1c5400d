/*
 * Qt Test checks of the About box, registered through KORMERGE_GUI_TEST. The text of the
 * kAboutInfo label must be four lines built from the version data and must fit the label once laid
 * out. The single OK button must be the default and must close the box on Return. Controls are
 * found through Control by their keys.
 */
#include "mainwindow/about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "gui/controls.h"
#include "gui/gui_test_registry.h"
#include "version/version.h"

class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheProgramsVersionDataAndBuildDate() {
    AboutBox about(nullptr);
    QCOMPARE(about.windowTitle(), QStringLiteral("About KorMerge"));
    // Equal minimum and maximum sizes mean the box cannot be resized.
    QCOMPARE(about.minimumSize(), about.maximumSize());
    const QLabel* info = Control<QLabel>(about, kAboutInfo);
    const QStringList lines = info->text().split('\n');
    // Splitting text that ends in a line feed leaves an empty fifth part, which is checked last.
    QCOMPARE(lines.size(), 5);  // four lines, each ending with a line feed
    QCOMPARE(lines[0], QString::fromLatin1(version_info::kFileDescription));
    QCOMPARE(lines[1], "Version: " + QString::fromLatin1(kKorMergeVersion));
    QCOMPARE(lines[2], QString::fromLatin1(version_info::kLegalCopyright));
    QVERIFY(!lines[2].isEmpty());
    // The build date changes with each build, so it is matched by form: "Jun 20 2012" and "Jun  5
    // 2012" both fit.
    QVERIFY2(QRegularExpression("^Build date: [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}$")
                 .match(lines[3])
                 .hasMatch(),
             qPrintable(lines[3]));
    QCOMPARE(lines[4], QString());
    // AboutText with a fixed date shows the exact layout, which the live box can only match by
    // pattern.
    QCOMPARE(AboutText("Jun 20 2012"), QString::fromLatin1(version_info::kFileDescription) +
                                           "\nVersion: " + QString::fromLatin1(kKorMergeVersion) +
                                           "\n" +
                                           QString::fromLatin1(version_info::kLegalCopyright) +
                                           "\nBuild date: Jun 20 2012\n");

    // The four lines fit the text field, as laid out when the box shows.
    about.show();
    // Sizes are only final once the box is shown and exposed, so the size hint is compared after
    // that.
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QVERIFY(info->sizeHint().height() <= info->height());
    QVERIFY(info->sizeHint().width() <= info->width());
  }

  // There is no home page yet: the box offers none, and names no address.
  void okIsTheOnlyButtonAndCloses() {
    AboutBox about(nullptr);
    // Counting every push button shows that no other button is offered.
    QCOMPARE(about.findChildren<QPushButton*>().size(), 1);
    QVERIFY(!Control<QLabel>(about, kAboutInfo)->text().contains("http"));
    about.show();
    const auto* ok = Control<QPushButton>(about, kAboutOkButton);
    QVERIFY(ok->isDefault());
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    // Return goes to the default button, so the box closes without a click on OK.
    QTest::keyClick(&about, Qt::Key_Return);
    QVERIFY(!about.isVisible());
  }
};

KORMERGE_GUI_TEST(AboutBoxTest)

#include "about_box_test.moc"
