#pragma once

#include <QByteArray>
#include <QList>
#include <QListWidget>
#include <vector>

#include "window_model/recordings_page.h"

class QFontMetrics;

// `text` fitted into `width` pixels: when the `path` in it is too long, its folders lose their
// middle, so that the words around it and the file's own name stay whole.
QString FittedRowText(const QString& text, const QString& path, const QFontMetrics& metrics,
                      int width);

// The list of recordings: one row per chosen file as the window model gives it, the middle of
// its folders left out when the path is too long to be read whole, a mark (icon and words, and
// red) on the rows that stand in the way of a merge, and the whole text on hover. Files dropped on
// it are offered to the window.
class RecordingList : public QListWidget {
  Q_OBJECT

 public:
  explicit RecordingList(QWidget* parent);

  // Shows `rows` in place of the rows shown, when they differ.
  void Show(const std::vector<RecordingRow>& rows);

 signals:
  // Local files dropped on the list, as bytes.
  void FilesDropped(const QList<QByteArray>& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  std::vector<RecordingRow> shown_;
};
