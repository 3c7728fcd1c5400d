#include "mainwindow/details_view.h"

#include <QPainter>
#include <QTextOption>

#include "mainwindow/dialog_units.h"

QList<qreal> DetailsView::TabStops() const {
  // In quarters of the average character width: after "00", after the widest heading
  // ("Stopped at:") and a name, after a unit, after a rate ("@333.333Hz").
  const DialogUnits units(font());
  QList<qreal> stops;
  for (const int position : {14, 52, 76, 124}) stops << units.Rect(position, 0, 0, 0).x();
  return stops;
}

void DetailsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTabArray(TabStops());
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  // A carriage return ends no line here; drawn, it would indent the line after it.
  QString shown = text();
  shown.remove(QLatin1Char('\r'));
  painter.drawText(QRectF(contentsRect()), shown, option);
}
