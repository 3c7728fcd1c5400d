/*
 * DetailsView paints its plain text itself, one text line at a time, through QTextLayout. Its tab
 * stops scale with the font's average character width, and a long line wraps at a word or
 * anywhere. LayOut computes the geometry for both painting and tool-tip lookup, so a hover maps to
 * the line drawn under it. SetLineTips expects one tip per line-feed-separated line, in the same
 * order as the text.
 */
#include "mainwindow/recordings/details_view.h"

#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QToolTip>
#include <memory>

QList<qreal> DetailsView::TabStops() const {
  // In average character widths: after "00", after the widest heading ("Stopped at:") and a
  // name, after a unit, after a rate ("@333.333Hz").
  const qreal character = fontMetrics().averageCharWidth();
  QList<qreal> stops;
  // With an average character width of 7 pixels, the stops fall at 24.5, 91, 133 and 217 pixels.
  for (const qreal position : {3.5, 13.0, 19.0, 31.0}) stops << position * character;
  return stops;
}

void DetailsView::SetLineTips(const QStringList& tips) {
  lineTips_ = tips;
}

QList<qreal> DetailsView::LayOut(std::vector<std::unique_ptr<QTextLayout>>* layouts) const {
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTabArray(TabStops());
  // A carriage return ends no line here; drawn, it would indent the line after it.
  QString shown = text();
  shown.remove(QLatin1Char('\r'));
  const qreal width = contentsRect().width();
  QList<qreal> tops;
  qreal y = contentsRect().top();
  for (const QString& line : shown.split(QLatin1Char('\n'))) {
    auto layout = std::make_unique<QTextLayout>(line, font());
    layout->setTextOption(option);
    layout->beginLayout();
    qreal height = 0;
    // A single text line can wrap into several rows. Each row is placed below the previous one
    // within the layout's own coordinates, and their heights add up to the line's height.
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
      row.setLineWidth(width);
      row.setPosition(QPointF(0, height));
      height += row.height();
    }
    layout->endLayout();
    tops << y;
    // A line never takes less than one font height.
    y += qMax(height, qreal(fontMetrics().height()));
    if (layouts) layouts->push_back(std::move(layout));
  }
  // The last entry is the bottom of the last line, so there is one more top than there are lines.
  // LineTipAt reads them in pairs.
  tops << y;
  return tops;
}

QString DetailsView::LineTipAt(const QPoint& position) const {
  // This lays out again without keeping the layouts, using the same geometry that paintEvent
  // draws.
  const QList<qreal> tops = LayOut(nullptr);
  // The loop stops at the fewer of lines and tips, so a line beyond the last tip has none.
  for (qsizetype line = 0; line + 1 < tops.size() && line < lineTips_.size(); ++line) {
    if (position.y() >= tops[line] && position.y() < tops[line + 1]) return lineTips_[line];
  }
  return {};
}

bool DetailsView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = LineTipAt(help->pos());
    // An empty tip falls through to QLabel's own handling.
    if (!tip.isEmpty()) {
      QToolTip::showText(help->globalPos(), tip, this);
      return true;
    }
  }
  return QLabel::event(event);
}

void DetailsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  std::vector<std::unique_ptr<QTextLayout>> layouts;
  const QList<qreal> tops = LayOut(&layouts);
  for (size_t line = 0; line < layouts.size(); ++line)
    layouts[line]->draw(&painter, QPointF(contentsRect().left(), tops[qsizetype(line)]));
}
