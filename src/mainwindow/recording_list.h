#pragma once

#include <QByteArray>
#include <QList>
#include <QListWidget>

class QFontMetrics;
class QListWidgetItem;

// `text` fitted into `width` pixels: when the `path` in it is too long, its folders lose their
// middle, so that the words around it and the file's own name stay whole.
QString FittedRowText(const QString& text, const QString& path, const QFontMetrics& metrics,
                      int width);

// Shows `item` as the row of a file that did not load: a mark that is not only a colour (icon and
// words), the reason on the row, everything on hover. A row that offers a way out (a repair)
// reads `offer` instead, and shows `explanation` after the reason on hover.
void ShowFailedRow(QListWidgetItem& item, const QString& path, const QString& reason,
                   const QString& offer = {}, const QString& explanation = {});

// The list of recordings: one path per item, the middle of its folders left out when the path
// is too long to be read whole, and the whole path on hover. Files dropped on it are offered to the
// window.
class RecordingList : public QListWidget {
  Q_OBJECT

 public:
  explicit RecordingList(QWidget* parent);

  void AddPath(const QString& path);
  // A chosen file that did not load, after the recordings: marked on its row with `reason`.
  void AddFailure(const QString& path, const QString& reason);
  // The failed row `row` offers a way out, as ShowFailedRow shows it.
  void OfferOnFailure(int row, const QString& path, const QString& reason, const QString& offer,
                      const QString& explanation);

 signals:
  // Local files dropped on the list, as bytes.
  void FilesDropped(const QList<QByteArray>& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};
