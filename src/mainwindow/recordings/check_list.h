#pragma once

#include <QListWidget>
#include <vector>

#include "window_model/recordings_page.h"

// What a person should know of the recordings before merging them, as the window model gives
// it: one row each, its mark saying what it means for Merge (a note, a warning, or what stands in
// the way), its text wrapped; the whole text on hover in lines that can be read. A short list: it
// scrolls beyond a few lines, and it is hidden when there is nothing to say. Enter or a
// double-click on a row does what the row offers; Ctrl+C copies its text.
class CheckList : public QListWidget {
  Q_OBJECT

 public:
  explicit CheckList(QWidget* parent);

  // Shows `rows` in place of the ones shown, and tells a screen reader.
  void Show(const std::vector<CheckRow>& rows);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void RowActivated(int row);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<std::string> shown_;
};
