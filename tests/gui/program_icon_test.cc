#include "mainwindow/widgets/program_icon.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include "gui/gui_test_registry.h"

// The icon is the drawing of resources/kormerge.svg, compiled into the program.
class ProgramIconTest : public QObject {
  Q_OBJECT

 private slots:
  void drawsTheSvgAtEverySize_data() {
    QTest::addColumn<int>("size");
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) QTest::addRow("%d px", size) << size;
  }

  void drawsTheSvgAtEverySize() {
    QFETCH(int, size);
    // Through QIcon, from the SVG: a missing SVG icon engine gives a null icon.
    const QIcon icon = ProgramIcon();
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(size, size).toImage();
    QCOMPARE(image.size(), QSize(size, size));
    // Points on the 64-unit grid of the drawing: a transparent corner, the blue square left of
    // the three recordings, and the orange merged one (blended with its edges at 16 px).
    const auto at = [&](double x, double y) {
      return image.pixelColor(int(x * size / 64), int(y * size / 64));
    };
    QCOMPARE(at(0, 0).alpha(), 0);
    QCOMPARE(at(5, 32).rgba(), QColor(0x2f, 0x6d, 0xb5).rgba());
    const QColor merged = at(47.5, 32);
    if (size >= 24) QCOMPARE(merged.rgba(), QColor(0xf2, 0xa3, 0x3a).rgba());
    QVERIFY2(merged.red() > 2 * merged.blue(), qPrintable(merged.name()));
  }
};

KORMERGE_GUI_TEST(ProgramIconTest)

#include "program_icon_test.moc"
