#pragma once

#include <QLabel>

// The static text that shows a recording's details: like a label, but its tab stops line up
// the columns of the details (label and value, then index, name, unit, rate and mark of each
// channel) for the font in use, and long paths wrap anywhere instead of running off.
class DetailsView : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  // Tab positions in pixels from the left edge of the text.
  QList<qreal> TabStops() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
