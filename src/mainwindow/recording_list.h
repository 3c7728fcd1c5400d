#pragma once

#include <QByteArray>
#include <QList>
#include <QListWidget>

// The list of recordings: one path per item, its middle left out when the path is too long to
// be read whole, and the whole path on hover. Files dropped on it are offered to the window.
class RecordingList : public QListWidget {
  Q_OBJECT

 public:
  explicit RecordingList(QWidget* parent);

  void AddPath(const QString& path);

 signals:
  // Local files dropped on the list, as bytes.
  void FilesDropped(const QList<QByteArray>& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};
