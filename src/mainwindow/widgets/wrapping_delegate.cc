#include "mainwindow/widgets/wrapping_delegate.h"

#include <QListView>
#include <QStyle>

WrappingDelegate::WrappingDelegate(QAbstractItemView& view)
    : QStyledItemDelegate(&view), view_(view) {}

QSize WrappingDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  // The style wraps a text only within a valid rectangle: the list's width, any height.
  QStyleOptionViewItem wrapped = option;
  wrapped.features |= QStyleOptionViewItem::WrapText;
  wrapped.rect = QRect(0, 0, view_.viewport()->width(), 1);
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
  // Marks as small as the text beside them.
  const int mark = list.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &list);
  list.setIconSize(QSize(mark, mark));
}
