/*
 * Serves the rows of GroupRow values to a Qt item view as a six-column table. Show replaces the
 * rows, `data` and `headerData` answer each role, and `flags` and `setData` turn only the subject
 * cell of a checkable row into a check box. A check the user sets is not stored here: `setData`
 * hands the row and its new state to `checked_`, and the mark appears once the caller passes the
 * new rows to Show.
 */
#include "mainwindow/folder/group_table.h"

#include "mainwindow/widgets/text_conversion.h"

// A new row count resets the model so that views drop their old indexes. With the same count the
// rows are swapped in place and one dataChanged over every cell redraws them, which keeps the
// selection and the scroll position. For example, 4 rows replaced by 4 rows signal the range (0,0)
// to (3,5).
void GroupTable::Show(const std::vector<GroupRow>& rows) {
  if (rows.size() != rows_.size()) {
    beginResetModel();
    rows_ = rows;
    endResetModel();
    return;
  }
  rows_ = rows;
  // With no rows, rowCount() - 1 is -1 and the range would be made of invalid indexes.
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

int GroupTable::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int GroupTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant GroupTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || size_t(index.row()) >= rows_.size()) return {};
  const GroupRow& row = rows_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole: {
      // The order matches the Column enum, so `texts[index.column()]` picks the cell's text.
      const std::string* texts[kColumnCount] = {&row.subject, &row.recordings, &row.start,
                                                &row.length,  &row.output,     &row.state};
      return FromPath(*texts[index.column()]);
    }
    case Qt::ToolTipRole:
      // Every column of a row shows the same tip.
      return FromPath(row.tip);
    case Qt::CheckStateRole:
      // Other cells and rows that cannot be checked return no check state at all, so they show no
      // box rather than an empty one.
      if (index.column() != kSubject || !row.checkable) return {};
      return row.checked ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
      return index.column() == kRecordings ? int(Qt::AlignRight | Qt::AlignVCenter)
                                           : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant GroupTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kHeadings[kColumnCount] = {"Subject",  "Recordings", "Start",
                                                      "Duration", "Output",     "State"};
  return section >= 0 && section < kColumnCount ? QString::fromLatin1(kHeadings[section])
                                                : QVariant();
}

Qt::ItemFlags GroupTable::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() == kSubject && size_t(index.row()) < rows_.size() &&
      rows_[size_t(index.row())].checkable)
    flags |= Qt::ItemIsUserCheckable;
  return flags;
}

bool GroupTable::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable)) return false;
  // Nothing is emitted here; the cell shows the new mark only when Show is called with the updated
  // rows.
  checked_(index.row(), value.toInt() == Qt::Checked);
  return true;
}
