#include "mainwindow/recordings/status_line.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "mainwindow/widgets/readable_text.h"

namespace {

QString OneLine(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

}  // namespace

void StatusLine::Show(const QString& text) {
  setText(text);
  // A label with a name of its own is read by that name: the text goes into it. A new name is
  // announced (Qt sends NameChanged).
  const QString name =
      text.isEmpty() ? QStringLiteral("Status") : QStringLiteral("Status: %1").arg(OneLine(text));
  if (name != accessibleName()) setAccessibleName(name);
}

QSize StatusLine::sizeHint() const {
  return minimumSizeHint();
}

QSize StatusLine::minimumSizeHint() const {
  return {fontMetrics().averageCharWidth() * 8, fontMetrics().height()};
}

QString StatusLine::ShownText() const {
  return fontMetrics().elidedText(OneLine(text()), Qt::ElideMiddle, contentsRect().width());
}

bool StatusLine::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QLabel::event(event);
  // An explicit tool tip says more than the text; otherwise the text, when it is cut.
  QString tip = WrappedText(toolTip());
  if (tip.isEmpty() && ShownText() != OneLine(text())) tip = WrappedText(text());
  if (tip.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
  }
  return true;
}

void StatusLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, ShownText());
}
