#pragma once

#include <QLabel>

// The one-line status text: a long text (a path, a list of checks) gives up its middle instead
// of widening the window, and the whole text shows on hover.
class StatusLine : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The text as painted in the width the line has now.
  QString ShownText() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
