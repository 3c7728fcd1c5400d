#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;
class QListView;

// Draws each item of a list in the list's whole width, its text wrapped onto as many lines as it
// needs, so that a long text is read whole instead of cut at the edge.
class WrappingDelegate : public QStyledItemDelegate {
 public:
  explicit WrappingDelegate(QAbstractItemView& view);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QAbstractItemView& view_;
};

// Makes `list` wrap its items' texts with a WrappingDelegate, with small marks beside them.
void WrapItemTexts(QListView& list);
