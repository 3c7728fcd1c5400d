#pragma once

#include <QListWidget>

// The list of recordings: one path per item, its middle left out when the path is too long to
// be read whole, and the whole path on hover.
class RecordingList : public QListWidget {
  Q_OBJECT

 public:
  explicit RecordingList(QWidget* parent);

  void AddPath(const QString& path);
};
