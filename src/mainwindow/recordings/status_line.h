#pragma once

#include <QLabel>

// The one-line status text: a long text (a path) gives up its middle instead of widening the
// window, and the whole text shows on hover, in lines that can be read.
class StatusLine : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  // Shows `text` and tells a screen reader, which reads it as the line's name.
  void Show(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The text as painted in the width the line has now.
  QString ShownText() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
