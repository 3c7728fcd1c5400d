#include "mainwindow/wrapping_delegate.h"

#include <QListView>

WrappingDelegate::WrappingDelegate(QAbstractItemView& view)
    : QStyledItemDelegate(&view), view_(view) {}

QSize WrappingDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  // The style wraps a text only within a known width: the list's.
  QStyleOptionViewItem wrapped = option;
  wrapped.features |= QStyleOptionViewItem::WrapText;
  wrapped.rect.setWidth(view_.viewport()->width());
  QSize size = QStyledItemDelegate::sizeHint(wrapped, index);
  size.setWidth(view_.viewport()->width());
  return size;
}

void WrapItemTexts(QListView& list) {
  list.setItemDelegate(new WrappingDelegate(list));
  list.setWordWrap(true);
  list.setTextElideMode(Qt::ElideNone);
  list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Laid out again as the width changes, each row as high as its text.
  list.setResizeMode(QListView::Adjust);
  list.setUniformItemSizes(false);
}
