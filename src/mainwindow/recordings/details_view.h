#pragma once

#include <QLabel>
#include <QStringList>
#include <memory>
#include <vector>

class QTextLayout;

// The static text that shows a recording's details: like a label, but its tab stops line up
// the columns of the details (label and value, then index, name, unit, rate and mark of each
// channel) for the font in use, long paths wrap anywhere instead of running off, and each line
// can have a tool tip of its own (why a channel is not merged).
class DetailsView : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  // Tab positions in pixels from the left edge of the text.
  QList<qreal> TabStops() const;
  // Tool tips by line of the text (a line ends with a line feed); empty: none for that line.
  void SetLineTips(const QStringList& tips);
  QString LineTipAt(const QPoint& position) const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Lays out each line of the text as painted; returns the top of each line and its end.
  QList<qreal> LayOut(std::vector<std::unique_ptr<QTextLayout>>* layouts) const;

  QStringList lineTips_;
};
