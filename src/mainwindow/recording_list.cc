#include "mainwindow/recording_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStyledItemDelegate>

#include "mainwindow/path_bytes.h"

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

QList<QByteArray> DroppedFiles(const QMimeData* data) {
  return data && data->hasFormat(kUriList) ? LocalFilesOfUriList(data->data(kUriList))
                                           : QList<QByteArray>();
}

// Items as wide as the list shows them, so that a long path is cut in its middle (where the
// folders are) rather than running off to the right, where its file name is.
class VisibleWidthDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(1);
    return size;
  }
};

}  // namespace

RecordingList::RecordingList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setTextElideMode(Qt::ElideMiddle);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setItemDelegate(new VisibleWidthDelegate(this));
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
}

void RecordingList::AddPath(const QString& path) {
  auto* item = new QListWidgetItem(path, this);
  item->setToolTip(path);
}

void RecordingList::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedFiles(event->mimeData()).isEmpty()) return event->ignore();
  event->acceptProposedAction();
}

void RecordingList::dragMoveEvent(QDragMoveEvent* event) {
  if (DroppedFiles(event->mimeData()).isEmpty()) return event->ignore();
  event->acceptProposedAction();
}

void RecordingList::dropEvent(QDropEvent* event) {
  const QList<QByteArray> files = DroppedFiles(event->mimeData());
  if (files.isEmpty()) return event->ignore();
  event->acceptProposedAction();
  emit FilesDropped(files);
}
