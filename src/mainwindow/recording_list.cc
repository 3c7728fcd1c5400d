#include "mainwindow/recording_list.h"

#include <QStyledItemDelegate>

namespace {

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
}

void RecordingList::AddPath(const QString& path) {
  auto* item = new QListWidgetItem(path, this);
  item->setToolTip(path);
}
